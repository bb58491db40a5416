// The files on the disk as both programs and the prompt meet them.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace quirk {
namespace {

using test::RunResult;
using test::TempDisk;

RunResult boot(const TempDisk& disk, const std::string& command, const std::string& keys) {
  test::RunOptions options;
  options.command = command;
  options.keys = keys;
  return test::runHeadless(disk, options);
}

// The menu opens "setup.dat" and setup "SETUP.dat": with two case variants on the disk
// both must mean the same one, or new choices would never reach the menu.
TEST(DiskFiles, BothProgramsUseTheSameOfTwoCaseVariants) {
  TempDisk disk;
  disk.write("setup.dat", "1\r\n0\r\n3\r\n\"L:\"\r\n0\r\n0\r\n0\r\n");
  disk.write("SETUP.DAT", "1\r\n0\r\n3\r\n\"U:\"\r\n0\r\n0\r\n0\r\n");
  boot(disk, "SETUP", "{Enter}{Enter}y{Enter}{Enter}{Enter}x");  // sound on, the rest as it was
  EXPECT_EQ(disk.read("SETUP.DAT"), "2\r\n1\r\n3\r\n\"U:\"\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(disk.read("setup.dat"), "1\r\n0\r\n3\r\n\"L:\"\r\n0\r\n0\r\n0\r\n");

  const RunResult menu = boot(disk, "PICKER7", "xx{Enter}");
  const auto chains = menu.eventsStartingWith("chain p1");
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(chains[0],
            "chain p1 lastChoice=1 monitor=2 sound=1 highlightColor=3 driveSpec=\"U:\" extraFlag=0 metric=0");
}

TEST(DiskFiles, AFolderNamedGoBatIsNotRun) {
  TempDisk disk;
  std::filesystem::create_directory(disk.path() / "go.bat");
  EXPECT_EQ(boot(disk, "", "").eventsStartingWith("run"), std::vector<std::string>{"run PICKER7"});
  const RunResult typed = boot(disk, "GO", "");
  EXPECT_TRUE(typed.eventsStartingWith("start").empty());
  EXPECT_NE(typed.dump.find("Bad command or file name"), std::string::npos);
}

}  // namespace
}  // namespace quirk
