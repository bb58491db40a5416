#include <cstdlib>
#include <string>

#include "tests/setup/setuptest.h"

namespace quirk::test {
namespace {

// The real binary, from its command line: the same bytes and the same closing screen
// as the in-process runs.
TEST(SetupEndToEnd, QuirkRunsSetupFromTheCommandLine) {
  TempDisk disk;
  const std::string dump = (disk.path() / "screen.txt").string();
  const std::string command = std::string("'") + QUIRK_BINARY + "' --display headless --exit --disk '" +
                              disk.path().string() + "' --screen-dump '" + dump + "' --keys '" + repeat("{Enter}", 6) +
                              "' SETUP";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  EXPECT_EQ(disk.read("SETUP.dat"), defaultSetupDat());
  EXPECT_EQ(disk.read("go.bat"), "ECHO OFF\r\nPICKER7\r\n");
  EXPECT_EQ(slurp(dump), slurp(goldenPath("setup-closing")));
}

}  // namespace
}  // namespace quirk::test
