#pragma once

#include <chrono>
#include <cstddef>

#include "machine/squarewave.h"

namespace quirk {

// The speaker's samples for an audio graph that asks for them when it runs: the machine
// starts and stops tones between its waits, the graph renders while it waits, both on
// the page's one thread.
//
// The graph sleeps through long silences, and waking it takes a moment: a tone that
// starts and ends before the graph renders any of it is played late, whole, rather
// than lost. One that ended more than kLateToneLimit before the graph came is dropped.
class SpeakerFeed {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLateToneLimit{500};

  explicit SpeakerFeed(int sampleRateHz) : wave_(sampleRateHz) {}

  int sampleRateHz() const { return wave_.sampleRateHz(); }
  void start(int frequencyHz, Clock::time_point now);
  void stop(Clock::time_point now);
  void render(float* out, std::size_t count, Clock::time_point now);

 private:
  void play(int frequencyHz, float* out, std::size_t count);

  SquareWave wave_;
  int playingHz_ = 0;
  int frequencyHz_ = 0;
  Clock::time_point toneStart_;
  bool toneHeard_ = false;
  int lateHz_ = 0;  // a tone still to play late; 0 for none
  double lateSeconds_ = 0;
  Clock::time_point lateEnded_;
};

}  // namespace quirk
