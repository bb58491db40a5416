/*
 * Turns the machine's tone starts and stops into samples: stop() sets aside a tone that render()
 * has not reached yet, and the next render() puts it ahead of the current tone in the buffer.
 */
#include "frontend/web/speakerfeed.h"

#include <algorithm>
#include <cmath>

namespace quirk {

void SpeakerFeed::start(int frequencyHz, Clock::time_point now) {
  frequencyHz_ = frequencyHz;
  toneStart_ = now;
  toneHeard_ = false;
}

void SpeakerFeed::stop(Clock::time_point now) {
  if (frequencyHz_ != 0 && !toneHeard_) {
    lateHz_ = frequencyHz_;
    lateSeconds_ = std::chrono::duration<double>(now - toneStart_).count();
    lateEnded_ = now;
  }
  frequencyHz_ = 0;
}

void SpeakerFeed::render(float* out, std::size_t count, Clock::time_point now) {
  if (lateHz_ != 0 && now - lateEnded_ <= kLateToneLimit) {
    // The late tone may span several renders: 10 ms at 48000 Hz is 480 samples, so a request for
    // 128 plays 128 and leaves 352, kept as seconds, for the next.
    const auto lateSamples = static_cast<std::size_t>(std::lround(lateSeconds_ * wave_.sampleRateHz()));
    const std::size_t n = std::min(count, lateSamples);
    play(lateHz_, out, n);
    lateSeconds_ -= static_cast<double>(n) / wave_.sampleRateHz();
    out += n;
    count -= n;
    if (n == lateSamples) lateHz_ = 0;
  } else {
    lateHz_ = 0;
  }
  if (frequencyHz_ != 0) toneHeard_ = true;
  play(frequencyHz_, out, count);
}

void SpeakerFeed::play(int frequencyHz, float* out, std::size_t count) {
  if (frequencyHz != playingHz_) {
    wave_.setFrequency(frequencyHz);
    playingHz_ = frequencyHz;
  }
  wave_.render(out, count, kSpeakerAmplitude);
}

}  // namespace quirk
