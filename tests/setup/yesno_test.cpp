#include "tests/setup/setuptest.h"

namespace quirk::test {
namespace {

using Lines = std::vector<std::string>;

// " Yes " at column c and " No " at c + 6 on the row, one of them on the bar; the
// hotkey letters in the highlight colour.
::testing::AssertionResult pairLooks(const Screen& screen, int row, int column, int selected, int highlight) {
  if (textAt(screen, row, column, 5) != " Yes " || textAt(screen, row, column + 6, 4) != " No ") {
    return ::testing::AssertionFailure() << "items read \"" << textAt(screen, row, column, 10) << "\"";
  }
  struct Item {
    int start;
    int length;
    bool onBar;
  };
  for (const Item item : {Item{column, 5, selected == 1}, Item{column + 6, 4, selected == 2}}) {
    const int fg = item.onBar ? 0 : 15;
    const int bg = item.onBar ? 15 : 0;
    auto text = colorsAt(screen, row, item.start, 1, fg, bg);
    if (!text) return text;
    auto rest = colorsAt(screen, row, item.start + 2, item.length - 2, fg, bg);
    if (!rest) return rest;
    auto letter = colorsAt(screen, row, item.start + 1, 1, highlight, bg);
    if (!letter) return letter;
  }
  // The column between them is never written: it keeps the frame's cleared cell.
  return colorsAt(screen, row, column + 5, 1, 12, 0);
}

std::string settingsWithMouse(const std::string& mouse) { return SetupDat{.mouse = mouse}.text(); }

TEST(YesNoChooser, MouseQuestionStartsOnNoWithoutSettings) {
  TempDisk disk;
  const RunResult result = runSetup(disk, "{Enter}");
  EXPECT_EQ(textAt(result.screen, 15, 5, 19), "Do you use a mouse?");
  EXPECT_TRUE(colorsAt(result.screen, 15, 5, 19, 11, 0));
  EXPECT_TRUE(pairLooks(result.screen, 15, 25, 2, 14));
}

TEST(YesNoChooser, CursorKeysMoveTheBarWithoutWrapping) {
  TempDisk disk;
  EXPECT_TRUE(pairLooks(runSetup(disk, "{Enter}{Left}").screen, 15, 25, 1, 14));
  EXPECT_TRUE(pairLooks(runSetup(disk, "{Enter}{Left}{Left}").screen, 15, 25, 1, 14));
  EXPECT_TRUE(pairLooks(runSetup(disk, "{Enter}{Left}{Right}{Right}").screen, 15, 25, 2, 14));
}

TEST(YesNoChooser, AnsweredQuestionsKeepTheirPairsOnScreen) {
  TempDisk disk;
  disk.write("SETUP.dat", SetupDat{.highlightColor = "5"}.text());
  const RunResult result = runSetup(disk, "{Enter}yn");
  // The monitor entry stays on its bar; the mouse and sound answers stay selected.
  EXPECT_EQ(result.screen.cell(10, 4).bg, 15);
  EXPECT_TRUE(pairLooks(result.screen, 15, 25, 1, 5));
  EXPECT_TRUE(pairLooks(result.screen, 17, 25, 2, 5));
  EXPECT_TRUE(pairLooks(result.screen, 19, 25, 2, 5));
  EXPECT_EQ(textAt(result.screen, 19, 5, 17), "Use metric units?");
}

// Keys typed before the pair is drawn, or during a cursor key's tone, are dropped: the
// mouse question is still waiting, on the answer the cursor key gave.
TEST(YesNoChooser, KeysTypedAheadAreDiscarded) {
  for (const std::string keys : {"{Enter}{early}y", "{Enter}{Left}{early}n"}) {
    SCOPED_TRACE(keys);
    TempDisk disk;
    const RunResult result = runSetup(disk, keys);
    EXPECT_TRUE(pairLooks(result.screen, 15, 25, keys.find("{Left}") == std::string::npos ? 2 : 1, 14));
    EXPECT_EQ(textAt(result.screen, 17, 5, 18), std::string(18, ' '));
  }
}

struct KeyCase {
  const char* name;
  std::string storedMouse;
  std::string keys;  // at the mouse question
  int mouse;         // the answer written
  Lines tones;       // sounded at the mouse question
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

class MouseQuestionKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MouseQuestionKeys, GiveTheAnswerAndTones) {
  const KeyCase& c = GetParam();
  TempDisk disk;
  disk.write("SETUP.dat", settingsWithMouse(c.storedMouse));
  // Monitor Enter; the mouse keys; then sound, units, picker Enter and Yes.
  const RunResult result = runSetup(disk, "{Enter}" + c.keys + "{Enter}{Enter}{Enter}y");

  EXPECT_EQ(disk.read("SETUP.dat"), settingsWithMouse(std::to_string(c.mouse)));
  Lines tones{"tone 1000 1"};
  tones.insert(tones.end(), c.tones.begin(), c.tones.end());
  tones.insert(tones.end(), 4, "tone 1000 1");
  EXPECT_EQ(result.eventsStartingWith("tone "), tones);
}

const Lines kOne{"tone 1000 1"};
const Lines kCursorThenOne{"tone 1000 2", "tone 1000 1"};

INSTANTIATE_TEST_SUITE_P(YesNoChooser, MouseQuestionKeys,
                         ::testing::Values(
                             // A letter answers at once, in either case, without Enter.
                             KeyCase{"yAnswers", "0", "y", 1, kOne}, KeyCase{"shiftedY", "0", "Y", 1, kOne},
                             KeyCase{"nAnswers", "1", "n", 0, kOne}, KeyCase{"yOnYes", "1", "y", 1, kOne},
                             KeyCase{"enterKeepsNo", "0", "{Enter}", 0, kOne},
                             KeyCase{"enterKeepsYes", "1", "{Enter}", 1, kOne},
                             KeyCase{"leftToYes", "0", "{Left}{Enter}", 1, kCursorThenOne},
                             KeyCase{"leftOnYesStays", "1", "{Left}{Enter}", 1, kCursorThenOne},
                             KeyCase{"rightOnNoStays", "0", "{Right}{Enter}", 0, kCursorThenOne},
                             KeyCase{"cursorThenLetter", "0", "{Left}n", 0, kCursorThenOne},
                             // Other keys do nothing and sound nothing.
                             KeyCase{"ignoredKeys", "1", "{Up}{Down}{Tab}5x{Home}{F1}{Enter}", 1, kOne},
                             // A stored value that is neither 0 nor 1 starts on No.
                             KeyCase{"storedTwo", "2", "{Enter}", 0, kOne}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirk::test
