// The run-time services at the edges of what they take, where no program goes today.
#include "common/runtime.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace quirk {
namespace {

struct FieldCase {
  const char* name;
  const char* text;    // the line in the file
  std::int16_t value;  // read when there is no report
  const char* report;  // the fatal report's end, or "" for none
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

class IntegerFields : public ::testing::TestWithParam<FieldCase> {};

// A 16-bit field takes the whole numbers from -32768 to 32767, after rounding.
TEST_P(IntegerFields, TakeSixteenBitsAndNoMore) {
  const FieldCase& c = GetParam();
  test::TempDisk disk;
  disk.write("n.dat", std::string(c.text) + "\r\n");
  std::int16_t value = 0;
  std::string report;
  test::runProgram(disk, "", [&](Runtime& rt) {
    rt.openText("n.dat", FileMode::read);
    try {
      rt.readField(value);
    } catch (const FieldError& error) {
      report = error.problem();
    }
  });
  EXPECT_EQ(report, c.report);
  if (report.empty()) {
    EXPECT_EQ(value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runtime, IntegerFields,
    ::testing::Values(FieldCase{"largest", "32767", 32767, ""}, FieldCase{"smallest", "-32768", -32768, ""},
                      FieldCase{"largestAfterRounding", "32767.4", 32767, ""},
                      FieldCase{"smallestAfterRounding", "-32768.4", -32768, ""},
                      FieldCase{"oneAboveTheLargest", "32768", 0, "\"32768\" is too large for this value"},
                      FieldCase{"oneBelowTheSmallest", "-32769", 0, "\"-32769\" is too large for this value"}),
    [](const auto& info) { return std::string(info.param.name); });

// Modes 0, 1 and 7 and no others.
TEST(Runtime, SetScreenModeTakesTheThreeModesAndStopsAtAnyOther) {
  for (const int mode : {0, 1, 7}) {
    test::TempDisk disk;
    const test::RunResult run = test::runProgram(disk, "", [mode](Runtime& rt) { rt.setScreenMode(mode); });
    EXPECT_TRUE(run.eventsStartingWith("fatal").empty()) << mode;
    EXPECT_EQ(run.screen.mode(), mode);
  }
  for (const int mode : {-1, 2, 6, 8}) {
    test::TempDisk disk;
    const test::RunResult run = test::runProgram(disk, "", [mode](Runtime& rt) { rt.setScreenMode(mode); });
    EXPECT_EQ(run.eventsStartingWith("fatal"),
              std::vector<std::string>{"fatal TEST Illegal screen mode " + std::to_string(mode)});
  }
}

// 32767 Hz is the silent frequency and the only one: the one below it sounds.
TEST(Runtime, OnlyThe32767HzToneIsSilent) {
  test::TempDisk disk;
  const test::RunResult run = test::runProgram(disk, "", [](Runtime& rt) {
    rt.playTone(32767, 1);
    rt.playTone(32766, 1);
    rt.playTone(37, 2);
  });
  ASSERT_EQ(run.tones.segments.size(), 3u);
  EXPECT_EQ(run.tones.segments[0].frequencyHz, 0);
  EXPECT_EQ(run.tones.segments[1].frequencyHz, 32766);
  EXPECT_EQ(run.tones.segments[2].frequencyHz, 37);
  EXPECT_EQ(run.tones.segments[2].startTicks, 2);
  EXPECT_EQ(run.tones.endTicks, 4);
}

}  // namespace
}  // namespace quirk
