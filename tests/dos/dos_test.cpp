// The prompt, the go.bat runner and the activity stand-ins around the two programs.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace quirk {
namespace {

using test::RunResult;
using test::TempDisk;

const std::string kHerculesWithMouse = "0\r\n1\r\n14\r\n\"A:\"\r\n1\r\n1\r\n0\r\n";
const std::string kSixLineBatch = "ECHO OFF\r\nMCURSOR H1 V1\r\nHINIT\r\nHON\r\nPICKER7\r\nHOFF\r\n";

RunResult boot(const TempDisk& disk, const std::string& command, const std::string& keys, bool exitWhenDone = true) {
  test::RunOptions options;
  options.command = command;
  options.keys = keys;
  options.exitWhenDone = exitWhenDone;
  return test::runHeadless(disk, options);
}

TEST(GoBatch, RunsEachLineInOrderWithHoffAfterTheMenu) {
  TempDisk disk;
  disk.write("setup.dat", kHerculesWithMouse);
  disk.write("GO.BAT", kSixLineBatch);
  const RunResult run = boot(disk, "go", "xx{Esc}");
  EXPECT_EQ(run.eventsStartingWith("run"),
            (std::vector<std::string>{"run go", "run ECHO OFF", "run MCURSOR H1 V1", "run HINIT", "run HON",
                                      "run PICKER7", "run HOFF"}));
  const auto events = run.events();
  const auto end = std::find(events.begin(), events.end(), "end PICKER7");
  const auto hoff = std::find(events.begin(), events.end(), "run HOFF");
  EXPECT_LT(end, hoff);
}

TEST(GoBatch, WithoutACommandTheDiskStartsWithGoWhenThereIsAGoBat) {
  TempDisk disk;
  disk.write("setup.dat", kHerculesWithMouse);
  disk.write("go.bat", "ECHO OFF\r\nPICKER7\r\n");
  EXPECT_EQ(boot(disk, "", "").eventsStartingWith("run").front(), "run GO");

  TempDisk bare;
  EXPECT_EQ(boot(bare, "", "").eventsStartingWith("run").front(), "run PICKER7");
}

TEST(GoBatch, ABatchNamingGoStartsAgainInsteadOfNesting) {
  TempDisk disk;
  disk.write("setup.dat", kHerculesWithMouse);
  disk.write("go.bat", "ECHO OFF\r\nPICKER7\r\nGO\r\nHOFF\r\n");
  // Twice through the menu: Esc ends it, the batch hands over to itself, and the lines
  // after GO never run.
  const RunResult run = boot(disk, "GO", "xx{Esc}xx{Esc}");
  EXPECT_EQ(run.eventsStartingWith("run"), (std::vector<std::string>{"run GO", "run ECHO OFF", "run PICKER7", "run GO",
                                                                     "run ECHO OFF", "run PICKER7", "run GO"}));
  EXPECT_EQ(run.events().back(), "poweroff");
}

TEST(Prompt, GoWithoutGoBatAndUnknownCommandsAnswerBadCommand) {
  TempDisk disk;
  const RunResult run = boot(disk, "GO", "format{Enter}", false);
  EXPECT_EQ(run.row(1), "Bad command or file name                ");
  EXPECT_EQ(run.row(2).substr(0, 8), "A>format");
  EXPECT_EQ(run.row(3), "Bad command or file name                ");
  EXPECT_EQ(run.row(4).substr(0, 3), "A> ");
}

TEST(Prompt, ExitPowersOffAndClsClears) {
  TempDisk disk;
  const RunResult run = boot(disk, "GO", "cls{Enter}exit{Enter}{pause 100}x", false);
  EXPECT_EQ(run.row(1).substr(0, 6), "A>exit");
  EXPECT_EQ(run.events().back(), "poweroff");
  EXPECT_EQ(run.eventsStartingWith("run").back(), "run exit");
}

TEST(Activity, ShowsTheSettingsAndChainsBackWithTheBlockUnchanged) {
  TempDisk disk;
  disk.write("setup.dat", "1\r\n0\r\n9\r\n\"B:\"\r\n0\r\n0\r\n1\r\n");
  const RunResult shown = boot(disk, "PICKER7", "xxo");
  EXPECT_EQ(shown.row(3).substr(0, 22), "    Activity 2: Optics");
  EXPECT_EQ(shown.row(10).substr(0, 23), "    Drive:           B:");
  EXPECT_EQ(shown.screen.cell(3, 5), (Cell{'A', 15, 1}));

  const RunResult back = boot(disk, "PICKER7", "xxo{Enter}");
  const std::string block = "lastChoice=2 monitor=1 sound=0 highlightColor=9 driveSpec=\"B:\" extraFlag=0 metric=1";
  EXPECT_EQ(back.eventsStartingWith("chain"),
            (std::vector<std::string>{"chain p2 " + block, "chain PICKER7 " + block}));
}

}  // namespace
}  // namespace quirk
