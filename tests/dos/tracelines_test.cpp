// Outside text in the trace: whatever a go.bat line or a drive designator holds, every
// event stays one line.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/boot.h"

namespace quirk {
namespace {

TEST(TraceLines, OutsideTextCannotForgeAnEvent) {
  test::TempDisk disk;
  // A quoted drive designator runs on over the line end to its closing quote.
  disk.write("setup.dat", "2\r\n1\r\n14\r\n\"A:\r\n9.00 poweroff\\\"\r\n1\r\n0\r\n0\r\n");
  disk.write("go.bat", "ECHO \"quoted\" C:\\DOS\r\nECHO one\rtwo\r\nPICKER7\r\n");
  const test::RunResult run = test::boot(disk, "GO", "xx{Enter}");

  const std::regex event(R"([0-9]+\.[0-9]{2} [a-z]+( [^\r\n]*)?)");
  for (const std::string& line : run.trace) EXPECT_TRUE(std::regex_match(line, event)) << line;
  EXPECT_EQ(run.events().back(), "poweroff");
  const auto runs = run.eventsStartingWith("run ECHO");
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.front(), R"(run ECHO \"quoted\" C:\\DOS)");
  const auto chains = run.eventsStartingWith("chain p1");
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_NE(chains[0].find(R"( driveSpec="A:\r\n9.00 poweroff\\" )"), std::string::npos) << chains[0];
}

}  // namespace
}  // namespace quirk
