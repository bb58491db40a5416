/*
 * Checks which monitor setup preselects for a given adapter and set of BIOS bytes. Each table row
 * runs setup twice on one disk: first with no keys, to see which entry is on the bar, then with
 * Enter throughout, to see what is written. A separate test starts from a stored monitor that
 * differs from the probe's answer.
 */
#include "tests/setup/setuptest.h"

namespace quirk::test {
namespace {

struct ProbeCase {
  const char* name;
  Adapter adapter;
  // Address and value pairs. With an empty list the adapter alone decides the outcome.
  std::vector<std::pair<int, int>> biosBytes;
  int monitor;
};

std::ostream& operator<<(std::ostream& os, const ProbeCase& c) { return os << c.name; }

class MonitorProbeTable : public ::testing::TestWithParam<ProbeCase> {};

// The probe's answer is the preselected entry (rows 8 to 10) and, after Enter, the
// monitor that is written.
TEST_P(MonitorProbeTable, PreselectsTheMonitorEntry) {
  const ProbeCase& probe = GetParam();
  TempDisk disk;
  const RunResult atQuestion = runSetup(disk, "", probe.adapter, probe.biosBytes);
  // Entry n sits on row 8 + n, so for monitor 2 only row 10 may have background 15. Both columns
  // must agree, so a bar that reaches just one of them fails.
  for (int entry = 0; entry <= 2; ++entry) {
    const int bg = entry == probe.monitor ? 15 : 0;
    EXPECT_EQ(atQuestion.screen.cell(8 + entry, 4).bg, bg) << "entry row " << 8 + entry;
    EXPECT_EQ(atQuestion.screen.cell(8 + entry, 36).bg, bg) << "entry row " << 8 + entry;
  }

  // Six Enters pass the four questions, the picker and the confirmation. The first run stopped at
  // a question and saved nothing, so this one also starts without a settings file.
  runSetup(disk, repeat("{Enter}", 6), probe.adapter, probe.biosBytes);
  const std::optional<std::string> written = disk.read("SETUP.dat");
  ASSERT_TRUE(written);
  // The monitor is the file's first line: one digit, CR and LF make the three characters compared.
  EXPECT_EQ(written->substr(0, 3), std::to_string(probe.monitor) + "\r\n");
}

// Several rows set bytes that contradict the adapter: cga alone gives 1, but with 48 at 10h it
// gives 0. The names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(MonitorProbe, MonitorProbeTable,
                         ::testing::Values(ProbeCase{"ega", Adapter::ega, {}, 2},
                                           // Any EGA information byte but 0 is EGA, whatever the equipment says.
                                           ProbeCase{"egaInfo1", Adapter::hercules, {{0x87, 1}}, 2},
                                           ProbeCase{"cga", Adapter::cga, {}, 1},
                                           ProbeCase{"equipment16", Adapter::hercules, {{0x87, 0}, {0x10, 16}}, 1},
                                           ProbeCase{"equipment32", Adapter::hercules, {{0x87, 0}, {0x10, 32}}, 1},
                                           ProbeCase{"hercules", Adapter::hercules, {}, 0},
                                           // The whole byte counts: 30h and 21h are not CGA.
                                           ProbeCase{"equipment48", Adapter::cga, {{0x87, 0}, {0x10, 48}}, 0},
                                           ProbeCase{"equipment33", Adapter::cga, {{0x87, 0}, {0x10, 33}}, 0},
                                           ProbeCase{"equipment0", Adapter::cga, {{0x87, 0}, {0x10, 0}}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MonitorProbe, StoredMonitorGivesWayToTheProbe) {
  TempDisk disk;
  // A stored 1 would put the bar on row 9; the default EGA adapter must move it to row 10.
  disk.write("SETUP.dat", SetupDat{.monitor = "1"}.text());
  const RunResult result = runSetup(disk, "");
  EXPECT_EQ(result.screen.cell(10, 4).bg, 15);  // EGA
  EXPECT_EQ(result.screen.cell(9, 4).bg, 0);
}

}  // namespace
}  // namespace quirk::test
