// The files on the disk as both programs and the prompt meet them.
#include <gtest/gtest.h>

#include "tests/support/boot.h"

namespace quirk {
namespace {

using test::RunResult;
using test::TempDisk;

using test::boot;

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

// What a setup killed between putting its two files in place leaves: the new settings
// beside the old go.bat, the new go.bat under its temporary name, and the record of the
// rename still to do. The next start does it, and says so in the trace.
TEST(DiskFiles, TheNextStartFinishesAPairLeftHalfInPlace) {
  TempDisk disk;
  disk.write("SETUP.dat", "1\r\n1\r\n14\r\n\"A:\"\r\n1\r\n1\r\n0\r\n");
  disk.write("go.bat", "ECHO OFF\r\nPICKER7\r\n");
  disk.write(".go.bat.quirk-Ab12Cd", "ECHO OFF\r\nMCURSOR H1 V1\r\nPICKER7\r\n");
  disk.write(".quirk-commit", std::string(".SETUP.dat.quirk-Zz98Yx\0SETUP.dat\0.go.bat.quirk-Ab12Cd\0go.bat\0", 62));

  const RunResult run = boot(disk, "", "");
  ASSERT_FALSE(run.events().empty());
  EXPECT_EQ(run.events().front(), "finish go.bat");
  EXPECT_EQ(run.eventsStartingWith("run").front(), "run GO");
  EXPECT_EQ(run.eventsStartingWith("run MCURSOR"), std::vector<std::string>{"run MCURSOR H1 V1"});
  EXPECT_EQ(disk.read("go.bat"), "ECHO OFF\r\nMCURSOR H1 V1\r\nPICKER7\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.path()), {}), 2);
  EXPECT_TRUE(boot(disk, "", "").eventsStartingWith("finish").empty());
}

}  // namespace
}  // namespace quirk
