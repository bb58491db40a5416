/*
 * Counts ticks since power-on, from the host's steady clock or a virtual counter, and adds the
 * starting time of day to derive the timer's whole ticks.
 */
#include "machine/clock.h"

#include <cmath>

namespace quirk {

TickClock::TickClock(bool realTime, double startSecondsOfDay)
    : realTime_(realTime), startTickOfDay_(startSecondsOfDay * kTicksPerSecond), powerOn_(Host::now()) {}

double TickClock::now() const {
  if (!realTime_) return virtualTicks_;
  const std::chrono::duration<double> elapsed = Host::now() - powerOn_;
  return elapsed.count() * kTicksPerSecond;
}

void TickClock::advanceTo(double tick) {
  if (tick > virtualTicks_) virtualTicks_ = tick;
}

TickClock::Host::time_point TickClock::hostTimeOf(double tick) const {
  const std::chrono::duration<double> offset(tick / kTicksPerSecond);
  return powerOn_ + std::chrono::duration_cast<Host::duration>(offset);
}

long long TickClock::tickOfDay() const {
  const auto ticks = static_cast<long long>(std::floor(startTickOfDay_ + now()));
  // A day is 86400 * 18.2 = 1572480 ticks, so 1572479 is followed by 0.
  return ticks % static_cast<long long>(kTicksPerDay);
}

// Starting at tick 10.4 with now() at 0.3, floor(10.7) + 1 - 10.4 gives 0.6.
double TickClock::nextTick() const { return std::floor(startTickOfDay_ + now()) + 1 - startTickOfDay_; }

double TickClock::secondsSinceMidnight() const { return static_cast<double>(tickOfDay()) / kTicksPerSecond; }

}  // namespace quirk
