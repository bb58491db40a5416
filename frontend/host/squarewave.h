#pragma once

#include <cstddef>

namespace quirk {

// The speaker's level on the host: a square wave at this amplitude is about -12 dBFS.
constexpr float kSpeakerAmplitude = 0.25f;

// The PC speaker's square wave, band-limited (PolyBLEP) so high tones do not alias.
// The phase runs on across frequency changes and the level ramps over a little over a
// millisecond when a tone starts or stops, so neither clicks. Not thread-safe: one
// owner renders and sets the frequency.
class SquareWave {
 public:
  explicit SquareWave(int sampleRateHz);

  int sampleRateHz() const { return sampleRateHz_; }
  int frequencyHz() const { return frequencyHz_; }
  // 0 (or anything the sample rate cannot carry) is silence.
  void setFrequency(int frequencyHz);
  // Writes count samples in -amplitude..amplitude.
  void render(float* out, std::size_t count, float amplitude);

 private:
  int sampleRateHz_ = 0;
  int frequencyHz_ = 0;
  double phase_ = 0;      // 0..1, the rising edge at 0 and the falling edge at 0.5
  double phaseStep_ = 0;  // per sample; kept while a stopped tone fades out
  double gain_ = 0;       // 0..1, follows targetGain_ along the ramp
  double targetGain_ = 0;
  double gainStep_ = 0;  // per sample
};

}  // namespace quirk
