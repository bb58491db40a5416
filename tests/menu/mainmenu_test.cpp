// The menu program from start-up to dispatch: the shared block, the settings file, the
// missing-settings screen, the main menu screen, the chains and Caps Lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>

#include "common/runtime.h"
#include "common/sharedblock.h"
#include "tests/support/boot.h"
#include "tests/support/golden.h"

namespace quirk {
namespace {

using test::RunResult;
using test::TempDisk;

// The settings most tests start from; the values show up again in the chain events, such as
// monitor=2 and driveSpec="A:".
const std::string kSettings = test::defaultSetupDat();
// One key for the intro notice and one for the splash.
const std::string kPastSplash = "xx";

// Runs the menu on a fresh disk with the given keys. Empty settings mean that no setup.dat is
// written at all, which is how the missing-file tests get their case.
RunResult runMenu(const std::string& keys, const std::string& settings = kSettings) {
  TempDisk disk;
  if (!settings.empty()) disk.write("setup.dat", settings);
  test::RunOptions options;
  options.command = "PICKER7";
  options.keys = keys;
  return test::runHeadless(disk, options);
}

// Matches a whole event line, unlike eventsStartingWith, which takes a prefix.
bool has(const std::vector<std::string>& events, const std::string& event) {
  return std::find(events.begin(), events.end(), event) != events.end();
}

// The row of the chooser's bar in the finished menu (white background at column 11).
int barRow(const Screen& screen) {
  for (int row = 14; row <= 19; ++row) {
    if (screen.cell(row, 11).bg == 15) return row;
  }
  // Rows count from 1, so 0 matches no expected row and a menu without a bar fails the comparison.
  return 0;
}

TEST(MainMenu, FreshStartShowsTheMenuOnItemOneGolden) {
  const RunResult run = runMenu(kPastSplash);
  test::expectGoldenScreen(run, "mainmenu");
  EXPECT_EQ(barRow(run.screen), 14);
  // Comparing the whole list also shows that the settings file is opened just once.
  EXPECT_EQ(run.eventsStartingWith("open"), std::vector<std::string>{"open setup.dat read ok"});
}

TEST(MainMenu, FrameAndTitleBoxCells) {
  // Binding a reference to a member of the temporary result keeps the whole result alive until the
  // end of the test.
  const Screen& s = runMenu(kPastSplash).screen;
  // The numbers are code page 437 box-drawing characters: 201, 187, 200 and 188 are the
  // double-line corners, 204 and 185 the side joints, and 218 and 217 corners of the single-line
  // title box.
  EXPECT_EQ(s.cell(1, 1), (Cell{201, 12, 0}));
  EXPECT_EQ(s.cell(1, 40), (Cell{187, 12, 0}));
  EXPECT_EQ(s.cell(10, 1), (Cell{204, 12, 0}));
  EXPECT_EQ(s.cell(10, 40), (Cell{185, 12, 0}));
  EXPECT_EQ(s.cell(22, 40), (Cell{186, 12, 0}));
  EXPECT_EQ(s.cell(23, 1), (Cell{200, 12, 0}));
  EXPECT_EQ(s.cell(23, 40), (Cell{188, 12, 0}));
  EXPECT_EQ(s.cell(2, 3), (Cell{218, 15, 1}));
  EXPECT_EQ(s.cell(9, 38), (Cell{217, 15, 1}));
  EXPECT_EQ(s.cell(5, 20), (Cell{' ', 15, 1}));
  EXPECT_EQ(s.cell(4, 11), (Cell{'Q', 14, 1}));
  EXPECT_EQ(s.cell(6, 13).fg, 11);
  EXPECT_EQ(s.cell(12, 6), (Cell{'M', 11, 0}));
  EXPECT_EQ(s.cell(19, 12), (Cell{'E', 14, 0}));
  EXPECT_EQ(s.cell(24, 1).ch, ' ');
}

struct DispatchCase {
  const char* name;
  const char* keys;
  const char* chain;  // "" when the menu ends
};

void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.name; }

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

// Only the first chain is compared, because the program chained to may go on to chain as well. An
// empty expected chain stands for a normal end, so there must be no chain and an end event.
TEST_P(Dispatch, ChoiceChainsWithTheBlock) {
  const RunResult run = runMenu(kPastSplash + GetParam().keys);
  const auto chains = run.eventsStartingWith("chain");
  if (std::string(GetParam().chain).empty()) {
    EXPECT_TRUE(chains.empty());
    EXPECT_TRUE(has(run.events(), "end PICKER7"));
  } else {
    ASSERT_FALSE(chains.empty());
    EXPECT_EQ(chains.front(), GetParam().chain);
  }
}

// In the chain events lastChoice carries the number of the chosen entry. In shiftedLetterIsIgnored
// a capital R that worked would give p3; as it is ignored, one Down moves from entry 1 to 2 and
// Enter gives p2. In the last case four Downs reach the exit entry and the fifth must stay there,
// since wrapping to entry 1 would chain to p1.
INSTANTIATE_TEST_SUITE_P(
    MainMenu, Dispatch,
    ::testing::Values(
        DispatchCase{"enterOnFirstStart", "{Enter}",
                     "chain p1 lastChoice=1 monitor=2 sound=1 highlightColor=14 driveSpec=\"A:\" extraFlag=1 metric=0"},
        DispatchCase{"hotkeyR", "r",
                     "chain p3 lastChoice=3 monitor=2 sound=1 highlightColor=14 driveSpec=\"A:\" extraFlag=1 metric=0"},
        DispatchCase{"shiftedLetterIsIgnored", "R{Down}{Enter}",
                     "chain p2 lastChoice=2 monitor=2 sound=1 highlightColor=14 driveSpec=\"A:\" extraFlag=1 metric=0"},
        DispatchCase{"downToKiteFlight", "{Down}{Down}{Down}{Enter}",
                     "chain p4 lastChoice=4 monitor=2 sound=1 highlightColor=14 driveSpec=\"A:\" extraFlag=1 metric=0"},
        DispatchCase{"exitEntry", "e", ""}, DispatchCase{"esc", "{Esc}", ""},
        DispatchCase{"downPastTheEndThenEnterExits", "{Down}{Down}{Down}{Down}{Down}{Enter}", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Esc leaves at once without moving the bar, so it is still on the first entry's row, 14.
TEST(MainMenu, ExitSwitchesCapsLockOffAndLeavesTheMenuOnScreen) {
  const RunResult run = runMenu(kPastSplash + "{Esc}");
  const auto caps = run.eventsStartingWith("caps");
  EXPECT_EQ(caps, (std::vector<std::string>{"caps on", "caps off"}));
  EXPECT_EQ(run.screen.cell(1, 1).ch, 201);
  EXPECT_EQ(barRow(run.screen), 14);
}

TEST(MainMenu, ReturnFromAnActivityReopensOnItsItemWithoutTheFile) {
  // R chains to p3; any key there chains back; Enter chains to p3 again.
  const RunResult run = runMenu(kPastSplash + "r" + "y" + "{Enter}");
  const std::string block = "lastChoice=3 monitor=2 sound=1 highlightColor=14 driveSpec=\"A:\" extraFlag=1 metric=0";
  EXPECT_EQ(run.eventsStartingWith("chain"),
            (std::vector<std::string>{"chain p3 " + block, "chain PICKER7 " + block, "chain p3 " + block}));
  // One open over two menu starts: the second start takes its settings from the block passed along
  // the chain.
  EXPECT_EQ(run.eventsStartingWith("open").size(), 1u);
  // The notice and splash tones come once; after the return only the menu's own tone.
  EXPECT_EQ(run.eventsStartingWith("mode 1").size(), 2u);  // each start sets mode 1 first
}

TEST(MainMenu, ReturnOpensWithTheBarOnTheActivity) {
  const RunResult run = runMenu(kPastSplash + "k" + "y");
  // The fourth entry is on row 14 + 3 = 17.
  EXPECT_EQ(barRow(run.screen), 17);
}

TEST(MainMenu, SoundOffMakesEveryToneSilentButJustAsLong) {
  // Only the sound line differs from the default settings. The Down and Enter take the run through
  // the menu, so that tones from its keys are covered too.
  const RunResult run = runMenu(kPastSplash + "{Down}{Enter}", test::SetupDat{.sound = "0"}.text());
  const auto tones = run.eventsStartingWith("tone");
  // Without this check a run with no tones at all would pass the loop below.
  ASSERT_FALSE(tones.empty());
  for (const std::string& tone : tones) EXPECT_EQ(tone, "tone 32767 1");
}

TEST(MainMenu, CapsLockKeyIsPutBackByTheTrap) {
  const RunResult run = runMenu(kPastSplash + "{CapsLock}r");
  // The first "caps on" comes from the start, "caps off" from the key press and the second "caps
  // on" from the trap. No "caps off" follows, so a chain, unlike an exit, leaves Caps Lock on.
  EXPECT_EQ(run.eventsStartingWith("caps"), (std::vector<std::string>{"caps on", "caps off", "caps on"}));
  EXPECT_EQ(run.eventsStartingWith("chain").front().substr(0, 8), "chain p3");
}

TEST(MenuStartup, MissingSettingsScreen) {
  const RunResult run = runMenu("", "");
  EXPECT_EQ(run.screen.mode(), 0);
  EXPECT_EQ(run.row(1), std::string(40, ' '));
  EXPECT_EQ(run.row(3).substr(0, 34), "      No setup data file is found.");
  EXPECT_EQ(run.row(4).substr(0, 32), "      Press any key to run setup");
  EXPECT_EQ(run.row(5).substr(0, 14), "      program.");
  EXPECT_EQ(run.screen.cell(3, 7), (Cell{'N', 11, 0}));
  // The far corner has foreground 11 too, so the screen was cleared with the message's colour
  // already in force.
  EXPECT_EQ(run.screen.cell(25, 40), (Cell{' ', 11, 0}));
  EXPECT_EQ(run.eventsStartingWith("open"), std::vector<std::string>{"open setup.dat read failed"});
}

// Only a regular file of sane size opens: anything else named setup.dat (one that would
// block, never end, or read as nothing) is a missing file.
TEST(MenuStartup, SettingsThatAreNoFileGiveTheMissingSettingsScreen) {
  namespace fs = std::filesystem;
  // Each maker puts something different at the path. A fifo without a writer would block a plain
  // open, and /dev/zero never reaches an end. The huge file begins with valid settings followed by
  // 2 MiB of line breaks, so only its size can be the ground for refusing it.
  const std::pair<const char*, std::function<void(const fs::path&)>> odd[] = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"endless", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"huge", [](const fs::path& p) { std::ofstream(p) << kSettings << std::string(2 << 20, '\n'); }},
  };
  for (const auto& [name, make] : odd) {
    TempDisk disk;
    make(disk.path() / "setup.dat");
    const RunResult run = test::boot(disk, "PICKER7", "");
    EXPECT_EQ(run.row(3).substr(0, 34), "      No setup data file is found.") << name;
    EXPECT_EQ(run.eventsStartingWith("open"), std::vector<std::string>{"open setup.dat read failed"}) << name;
  }
}

TEST(MenuStartup, MissingSettingsKeyGivesOneSilentTickThenSetup) {
  const RunResult run = runMenu("{Down}", "");
  const auto events = run.events();
  // The chain must be the very next event after the silent tone. Both iterators are checked
  // against the end before the second is read.
  const auto tone = std::find(events.begin(), events.end(), "tone 32767 1");
  ASSERT_NE(tone, events.end());
  ASSERT_NE(tone + 1, events.end());
  EXPECT_EQ(*(tone + 1), "chain setup");
  EXPECT_TRUE(has(events, "start setup"));
}

TEST(MenuStartup, ShortSettingsFileStopsBeforeTheNotice) {
  const RunResult run = runMenu("xx", test::SetupDat{}.firstLines(6));
  const auto fatal = run.eventsStartingWith("fatal");
  ASSERT_EQ(fatal.size(), 1u);
  // rfind with position 0 tests for a prefix, which leaves the rest of the message free to change.
  EXPECT_EQ(fatal[0].rfind("fatal PICKER7 setup.dat, line 7:", 0), 0u) << fatal[0];
  EXPECT_TRUE(run.eventsStartingWith("tone").empty());
  EXPECT_TRUE(run.eventsStartingWith("caps off").empty());  // Caps Lock is left as it was
}

// Starts PICKER7 by a chain from a program of the test's own, with any block bytes.
RunResult returnWith(const SharedBlock& block, const std::string& keys) {
  TempDisk disk;
  return test::runProgram(
      disk, keys, [&block](Runtime& rt) { rt.chainTo("PICKER7", block.encode()); }, Adapter::ega,
      test::installDiskPrograms);
}

TEST(MenuStartup, OddValuesFromTheBlockNeverCrash) {
  struct OddCase {
    float lastChoice;
    std::int16_t highlightColor;
    int wantBarRow;
    int wantHotkeyFg;
  };
  // Choices are rounded, with halves going to the even number: 2.5 gives entry 2 on row 15, and
  // 4.6 gives entry 5, the exit entry on row 19. Numbers outside the entries, NaN and infinity
  // fall back to entry 1 on row 14. Colours show modulo 16: 20 gives 4, -1 gives 15 and 30000
  // gives 0.
  for (const OddCase& c : {OddCase{9, 20, 14, 4}, OddCase{-7, -1, 14, 15}, OddCase{2.5f, 3, 15, 3},
                           OddCase{4.6f, 3, 19, 3}, OddCase{std::numeric_limits<float>::quiet_NaN(), 30000, 14, 0},
                           OddCase{std::numeric_limits<float>::infinity(), 7, 14, 7}}) {
    SharedBlock block{c.lastChoice, 2, 1, c.highlightColor, "A:", 1, 0};
    const RunResult run = returnWith(block, "");
    EXPECT_TRUE(run.eventsStartingWith("fatal").empty());
    EXPECT_EQ(barRow(run.screen), c.wantBarRow) << c.lastChoice;
    // This cell holds a hotkey letter of the second entry, which is drawn in the block's highlight
    // colour.
    EXPECT_EQ(run.screen.cell(15, 17).fg, c.wantHotkeyFg) << c.highlightColor;
  }
}

}  // namespace
}  // namespace quirk
