#include "frontend/host/squarewave.h"

#include <algorithm>

namespace quirk {
namespace {

constexpr double kRampSeconds = 0.0015;

// The correction that turns a naive step at phase 0 into a band-limited one: a
// two-sample polynomial around the edge, t the phase since the edge and dt the
// phase step per sample.
double polyBlep(double t, double dt) {
  if (t < dt) {
    const double x = t / dt;
    return x + x - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

}  // namespace

SquareWave::SquareWave(int sampleRateHz)
    : sampleRateHz_(std::max(sampleRateHz, 1)),
      gainStep_(1.0 / std::max(1.0, kRampSeconds * std::max(sampleRateHz, 1))) {}

void SquareWave::setFrequency(int frequencyHz) {
  // Past half the sample rate both edges of a cycle fall into one sample: nothing of
  // the tone survives band-limiting, and it is far above hearing anyway.
  if (frequencyHz < 0 || 2 * static_cast<long long>(frequencyHz) >= sampleRateHz_) frequencyHz = 0;
  frequencyHz_ = frequencyHz;
  if (frequencyHz == 0) {
    targetGain_ = 0;  // fade out at the old pitch
    return;
  }
  if (gain_ == 0) phase_ = 0;  // a fresh tone starts on its rising edge, under the ramp
  phaseStep_ = static_cast<double>(frequencyHz) / sampleRateHz_;
  targetGain_ = 1;
}

void SquareWave::render(float* out, std::size_t count, float amplitude) {
  for (std::size_t i = 0; i < count; ++i) {
    if (gain_ < targetGain_) {
      gain_ = std::min(targetGain_, gain_ + gainStep_);
    } else if (gain_ > targetGain_) {
      gain_ = std::max(targetGain_, gain_ - gainStep_);
    }
    if (gain_ == 0) {
      out[i] = 0;
      continue;
    }
    const double dt = phaseStep_;
    double falling = phase_ + 0.5;
    if (falling >= 1.0) falling -= 1.0;
    double value = phase_ < 0.5 ? 1.0 : -1.0;
    value += polyBlep(phase_, dt) - polyBlep(falling, dt);
    out[i] = static_cast<float>(value * gain_ * amplitude);
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

}  // namespace quirk
