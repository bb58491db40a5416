#pragma once

#include <chrono>

namespace quirk {

constexpr double kTicksPerSecond = 18.2;
constexpr double kTicksPerDay = 86400 * kTicksPerSecond;

// The PC's tick clock. Real time for interactive front ends; virtual for headless runs,
// where time moves only when the machine waits, so a test of a 100-tick animation takes
// milliseconds and gives the same result every run.
class TickClock final {
 public:
  using Host = std::chrono::steady_clock;

  TickClock(bool realTime, double startSecondsOfDay);

  bool realTime() const { return realTime_; }
  // Ticks since power-on.
  double now() const;
  // Virtual clock only: moves time forward to the tick (never back).
  void advanceTo(double tick);
  // The host time at which the tick is reached.
  Host::time_point hostTimeOf(double tick) const;
  // Seconds since midnight, changing once a tick, 0 again at midnight.
  double secondsSinceMidnight() const;
  // The whole tick count now, as the timer counts it (since midnight).
  long long tickOfDay() const;
  // Ticks since power-on at which the timer next changes.
  double nextTick() const;

 private:
  bool realTime_;
  double startTickOfDay_;
  double virtualTicks_ = 0;
  Host::time_point powerOn_;
};

}  // namespace quirk
