#include "machine/clock.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quirk {
namespace {

struct ClockCase {
  const char* name;
  double startSeconds;  // time of day at power-on
  double ticks;         // since power-on
  long long tickOfDay;
  double nextTick;  // since power-on
};

void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }

class VirtualClock : public ::testing::TestWithParam<ClockCase> {};

// The timer counts whole ticks since midnight and starts again from 0 there; a clock
// that never wrapped would count on past the day's last tick.
TEST_P(VirtualClock, CountsWholeTicksOfTheDay) {
  const ClockCase& c = GetParam();
  TickClock clock(false, c.startSeconds);
  clock.advanceTo(c.ticks);
  EXPECT_EQ(clock.now(), c.ticks);
  EXPECT_EQ(clock.tickOfDay(), c.tickOfDay);
  EXPECT_DOUBLE_EQ(clock.secondsSinceMidnight(), static_cast<double>(c.tickOfDay) / kTicksPerSecond);
  EXPECT_NEAR(clock.nextTick(), c.nextTick, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Clock, VirtualClock,
                         ::testing::Values(ClockCase{"noon", 43200, 0, 786240, 1},
                                           ClockCase{"noonAndASecond", 43200, 18.2, 786258, 19},
                                           ClockCase{"halfASecondBeforeMidnight", 86399.5, 0, 1572470, 0.1},
                                           ClockCase{"theDaysLastTick", 86399.5, 9.0, 1572479, 9.1},
                                           ClockCase{"midnight", 86399.5, 9.5, 0, 10.1},
                                           ClockCase{"pastMidnight", 86399, 36.4, 18, 37.2},
                                           ClockCase{"midnightAtPowerOn", 0, 0.5, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Clock, VirtualTimeOnlyMovesForward) {
  TickClock clock(false, 0);
  EXPECT_FALSE(clock.realTime());
  clock.advanceTo(5);
  clock.advanceTo(3);
  EXPECT_EQ(clock.now(), 5);
}

}  // namespace
}  // namespace quirk
