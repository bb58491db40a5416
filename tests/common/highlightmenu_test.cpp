/*
 * Drives HighlightMenu::choose with scripted keys and checks the returned item number, the tones
 * sounded and the cells left on the screen. All tests but the last go through choose(), which
 * builds a menu on a cleared screen inside test::runProgram and hands back the result together
 * with the finished run. barSpan() and textStart() then turn a screen row into column numbers to
 * compare. Items count from 1, so with the usual first row of 14, item n stands on row 13 + n. Two
 * parameterized suites cover the keys and the starting selections.
 */
#include "common/highlightmenu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "common/runtime.h"
#include "tests/support/harness.h"

namespace quirk {
namespace {

const std::vector<std::string> kMenuTexts = {"Pendulum", "Optics", "Rocket Sled", "Kite Flight", "Exit Menu Program"};
const std::vector<std::string> kSetupTexts = {"Hercules Graphics (HGC) Monitor", "Color Graphics (CGA) Monitor",
                                              "Enhanced Graphics (EGA) Monitor"};

// The selection is written only when the chooser returns, so a script without a closing key leaves
// 99, which differs from every item number used here and from the -1 of Esc.
struct Chosen {
  int selection = 99;  // 99: the script ran out inside the chooser
  test::RunResult run;
  int tones() const { return static_cast<int>(run.eventsStartingWith("tone").size()); }
};

// Puts texts[i] on row firstRow + i, with its first letter as the hotkey. The texts must not
// outnumber HighlightMenu::kCapacity, since the loop fills the table without a check.
Chosen choose(const std::string& keys, const std::vector<std::string>& texts, int firstRow = 14,
              HotkeyRule rule = HotkeyRule::exact, int selection = 1) {
  test::TempDisk disk;
  Chosen chosen;
  chosen.run = test::runProgram(disk, keys, [&](Runtime& rt) {
    rt.setScreenMode(0);
    // Foreground 12 differs from the menu's 15, so a cell the chooser never wrote can be told from
    // one it repainted. The colours have to be set before the clear that fills the screen with
    // them.
    rt.setColors(12, 0);
    rt.clearScreen();
    HighlightMenu menu;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      menu.items[i] = MenuItem{texts[i], static_cast<std::int16_t>(firstRow + i), texts[i].substr(0, 1), 1};
    }
    menu.itemCount = static_cast<int>(texts.size());
    menu.normalFg = 15;
    menu.normalBg = 0;
    menu.hotkeyColor = 14;
    menu.selection = selection;
    menu.hotkeyRule = rule;
    // One playTone per call makes the number of tone events equal the number of times the chooser
    // sounded.
    menu.tone = [&rt] { rt.playTone(1000, 1); };
    chosen.selection = menu.choose(rt);
  });
  return chosen;
}

// The columns on the row that show the bar (white background).
std::pair<int, int> barSpan(const Screen& screen, int row) {
  // Columns count from 1, which leaves 0 free to mean "none found": a row without the bar gives
  // {0, 0}.
  int first = 0;
  int last = 0;
  for (int column = 1; column <= kColumns; ++column) {
    // 15 is the normal foreground in choose(); the bar shows it as its background.
    if (screen.cell(row, column).bg == 15) {
      if (first == 0) first = column;
      last = column;
    }
  }
  return {first, last};
}

// Looks at characters only, not colours, so the blanks of the bar do not count as text. A row with
// nothing but blanks gives 0.
int textStart(const Screen& screen, int row) {
  for (int column = 1; column <= kColumns; ++column) {
    if (screen.cell(row, column).ch != ' ') return column;
  }
  return 0;
}

TEST(HighlightMenu, MenuLayoutCentresTheBarAndRoundsTextColumnsDown) {
  const Chosen chosen = choose("{Enter}", kMenuTexts);
  EXPECT_EQ(chosen.selection, 1);
  const Screen& screen = chosen.run.screen;
  // The longest text, "Exit Menu Program", has 17 characters. With one blank on each side the bar
  // is 19 wide, columns 11 to 29, even under the shorter "Pendulum".
  EXPECT_EQ(barSpan(screen, 14), std::make_pair(11, 29));
  // The columns fit (41 - length) / 2 rounded down: "Pendulum" has 8 characters, and 33 / 2 gives
  // 16; "Rocket Sled" has 11, and 30 / 2 gives 15.
  const std::vector<int> columns = {16, 17, 15, 15, 12};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(textStart(screen, 14 + i), columns[i]) << kMenuTexts[i];
}

TEST(HighlightMenu, SetupLayout) {
  const Chosen chosen = choose("{Enter}", kSetupTexts, 8, HotkeyRule::eitherCase, 3);
  EXPECT_EQ(chosen.selection, 3);
  // The longest texts here have 31 characters, so the bar is 33 wide. Item 3 stands on row 8 + 2.
  EXPECT_EQ(barSpan(chosen.run.screen, 10), std::make_pair(4, 36));
  EXPECT_EQ(textStart(chosen.run.screen, 8), 5);
  EXPECT_EQ(textStart(chosen.run.screen, 9), 6);
  EXPECT_EQ(textStart(chosen.run.screen, 10), 5);
}

TEST(HighlightMenu, LooksOfTheBarAndTheNormalItems) {
  // There is no Enter, so the script runs out inside the chooser and the screen shows the menu in
  // mid-choice. Binding the reference to a data member of the returned object keeps that whole
  // object alive until the test ends.
  const Screen& screen = choose("{Down}", kMenuTexts).run.screen;
  // Selected item 2: text 0 on 15, hotkey 14 on 15, bar blanks 0 on 15.
  EXPECT_EQ(screen.cell(15, 11), (Cell{' ', 0, 15}));
  EXPECT_EQ(screen.cell(15, 17), (Cell{'O', 14, 15}));
  EXPECT_EQ(screen.cell(15, 18), (Cell{'p', 0, 15}));
  // Item 1 back in the normal look, its bar blanks drawn in 15 on 0.
  EXPECT_EQ(screen.cell(14, 11), (Cell{' ', 15, 0}));
  EXPECT_EQ(screen.cell(14, 16), (Cell{'P', 14, 0}));
  EXPECT_EQ(screen.cell(14, 17), (Cell{'e', 15, 0}));
  // Item 3 never selected: only its text was written; the rest stays as cleared.
  EXPECT_EQ(screen.cell(16, 11), (Cell{' ', 12, 0}));
}

struct KeysCase {
  const char* name;
  const char* keys;
  int selection;
  int tones;
  HotkeyRule rule = HotkeyRule::exact;
};

// GoogleTest finds this overload through the namespace of KeysCase and prints the name in place of
// the raw bytes.
void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

class ChooserKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(ChooserKeys, GiveTheChoiceAndTheTones) {
  const KeysCase& c = GetParam();
  const Chosen chosen = choose(c.keys, kMenuTexts, 14, c.rule);
  EXPECT_EQ(chosen.selection, c.selection);
  EXPECT_EQ(chosen.tones(), c.tones);
}

// The last number counts tones: one for each key the chooser acts on, including the closing one.
// An arrow at either end still sounds: five Downs from item 1 reach item 5 with the fourth, and
// the fifth Down and the Enter bring the total to 6. Ignored keys add nothing, and in the last
// case the Down after {early} neither moves nor sounds, leaving item 2 and 2 tones.
INSTANTIATE_TEST_SUITE_P(
    HighlightMenu, ChooserKeys,
    ::testing::Values(KeysCase{"enterKeepsTheFirstItem", "{Enter}", 1, 1},
                      KeysCase{"downThenEnter", "{Down}{Down}{Enter}", 3, 3},
                      KeysCase{"upOnTheFirstItemStays", "{Up}{Enter}", 1, 2},
                      KeysCase{"downOnTheLastItemStays", "{Down}{Down}{Down}{Down}{Down}{Enter}", 5, 6},
                      KeysCase{"hotkeyChoosesAtOnce", "R", 3, 1}, KeysCase{"hotkeyOfTheSelectedItem", "P", 1, 1},
                      KeysCase{"escGivesMinusOne", "{Down}{Esc}", -1, 2},
                      KeysCase{"ignoredKeysSoundNothing", "{Left}{Right}{Home}{F1}{PgDn}z9{Tab}{Enter}", 1, 1},
                      KeysCase{"exactIgnoresTheSmallLetter", "r{Enter}", 1, 1},
                      KeysCase{"eitherCaseTakesTheSmallLetter", "r", 3, 1, HotkeyRule::eitherCase},
                      KeysCase{"typedAheadIsDiscarded", "{Down}{early}{Down}{Enter}", 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HighlightMenu, TwoItemsWithOneHotkeyGiveTheLowerNumber) {
  // The hotkeys are the first letters, so items 1 and 3 share S.
  const Chosen chosen = choose("S", {"Sun", "Moon", "Stars"});
  EXPECT_EQ(chosen.selection, 1);
}

TEST(HighlightMenu, EscLeavesTheBarWhereItWas) {
  const Chosen chosen = choose("{Down}{Esc}", kMenuTexts);
  // The -1 goes only into the result: Down moved the bar to item 2 on row 15, and Esc neither
  // erases it nor moves it back to row 14.
  EXPECT_EQ(barSpan(chosen.run.screen, 15), std::make_pair(11, 29));
  EXPECT_EQ(barSpan(chosen.run.screen, 14), std::make_pair(0, 0));
}

TEST(HighlightMenu, SelectionOutsideTheItemsStartsOnTheFirst) {
  const Chosen chosen = choose("{Enter}", kMenuTexts, 14, HotkeyRule::exact, 9);
  EXPECT_EQ(chosen.selection, 1);
}

// Ten texts, "Item 0" to "Item 9": a table as full as the chooser takes.
const std::vector<std::string> kTenTexts = [] {
  std::vector<std::string> texts;
  // The digit is one less than the item's number: "Item 9" is item 10. All ten share the hotkey I.
  for (char digit = '0'; digit <= '9'; ++digit) texts.push_back(std::string("Item ") + digit);
  return texts;
}();

struct EdgeCase {
  const char* name;
  std::vector<std::string> texts;
  int selection;  // on entry
  const char* keys;
  int chosen;
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class ChooserEdges : public ::testing::TestWithParam<EdgeCase> {};

// The first and last items are items like any other; a selection just outside them
// starts on the first.
TEST_P(ChooserEdges, StartAndStopAtTheEnds) {
  const EdgeCase& c = GetParam();
  const Chosen chosen = choose(c.keys, c.texts, 14, HotkeyRule::exact, c.selection);
  EXPECT_EQ(chosen.selection, c.chosen);
  for (int item = 1; item <= static_cast<int>(c.texts.size()); ++item) {
    // Comparing two truth values checks both sides at once: the chosen row must have a bar, and
    // every other item's row must have none.
    EXPECT_EQ(barSpan(chosen.run.screen, 13 + item).first != 0, item == c.chosen) << "bar on item " << item;
  }
}

// The -1 case passes in the value Esc returns, as a caller would that shows the menu again without
// resetting its selection.
INSTANTIATE_TEST_SUITE_P(HighlightMenu, ChooserEdges,
                         ::testing::Values(EdgeCase{"startsOnTheLastItem", kMenuTexts, 5, "{Enter}", 5},
                                           EdgeCase{"startsOnTheFirstItem", kMenuTexts, 1, "{Enter}", 1},
                                           EdgeCase{"oneBelowTheFirst", kMenuTexts, 0, "{Enter}", 1},
                                           EdgeCase{"oneAboveTheLast", kMenuTexts, 6, "{Enter}", 1},
                                           EdgeCase{"escOnEntry", kMenuTexts, -1, "{Enter}", 1},
                                           EdgeCase{"tenItemsStartOnTheTenth", kTenTexts, 10, "{Enter}", 10},
                                           EdgeCase{"tenItemsDownToTheTenth", kTenTexts, 9, "{Down}{Down}{Enter}", 10},
                                           EdgeCase{"upFromTheLastOfTen", kTenTexts, 10, "{Up}{Enter}", 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// A count beyond the table's ten entries is taken as ten: the bar never leaves the table.
TEST(HighlightMenu, ACountBeyondTheTableStopsAtItsTenthItem) {
  test::TempDisk disk;
  int chosen = 0;
  std::string keys;
  // Twelve Downs are more than either ten or eleven items need, so a chooser that believed the
  // count of 11 would end past item 10.
  for (int i = 0; i < 12; ++i) keys += "{Down}";
  const test::RunResult run = test::runProgram(disk, keys + "{Enter}", [&](Runtime& rt) {
    rt.setScreenMode(0);
    rt.clearScreen();
    // Colours, selection and tone stay as HighlightMenu constructs them. Unlike the zero-based
    // items[] in choose(), item() counts from 1, so item 10 lands on row 23.
    HighlightMenu menu;
    for (int i = 1; i <= HighlightMenu::kCapacity; ++i) {
      menu.item(i) = MenuItem{kTenTexts[static_cast<std::size_t>(i - 1)], static_cast<std::int16_t>(13 + i), "I", 1};
    }
    menu.itemCount = HighlightMenu::kCapacity + 1;
    chosen = menu.choose(rt);
  });
  EXPECT_EQ(chosen, 10);
  EXPECT_NE(barSpan(run.screen, 23).first, 0);
}

}  // namespace
}  // namespace quirk
