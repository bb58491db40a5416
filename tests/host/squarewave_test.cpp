#include "frontend/host/squarewave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quirk {
namespace {

constexpr int kRateHz = 44100;
constexpr float kAmplitude = 0.5f;

std::vector<float> render(SquareWave& wave, std::size_t count) {
  std::vector<float> out(count, -99.0f);
  wave.render(out.data(), count, kAmplitude);
  return out;
}

// Sign changes, ignoring exact zeros.
int zeroCrossings(const std::vector<float>& samples) {
  int crossings = 0;
  float last = 0;
  for (float s : samples) {
    if (s == 0) continue;
    if (last != 0 && (s > 0) != (last > 0)) ++crossings;
    last = s;
  }
  return crossings;
}

// The level of one frequency in a Hann-windowed stretch, relative to full scale.
double levelAt(const std::vector<float>& samples, double frequencyHz) {
  double re = 0;
  double im = 0;
  const double n = static_cast<double>(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
    const double angle = 2 * std::numbers::pi * frequencyHz * i / kRateHz;
    re += samples[i] * window * std::cos(angle);
    im += samples[i] * window * std::sin(angle);
  }
  return 4 * std::hypot(re, im) / n;  // 2 for one side of the spectrum, 2 for the window
}

double decibels(double ratio) { return 20 * std::log10(ratio); }

class SquareWaveTest : public ::testing::Test {
 protected:
  // A tone that has been playing long enough to be past its ramp.
  std::vector<float> steady(int frequencyHz, std::size_t count) {
    wave.setFrequency(frequencyHz);
    render(wave, kRateHz / 100);
    return render(wave, count);
  }

  SquareWave wave{kRateHz};
};

TEST_F(SquareWaveTest, PlaysTheFrequencyAtTheAmplitudeWithoutDc) {
  for (int frequencyHz : {110, 440, 1000, 2500, 6000, 12000}) {
    SCOPED_TRACE(frequencyHz);
    SquareWave fresh(kRateHz);
    wave = fresh;
    const std::vector<float> second = steady(frequencyHz, kRateHz);
    EXPECT_NEAR(zeroCrossings(second), 2 * frequencyHz, 2);

    double sum = 0;
    float peak = 0;
    for (float s : second) {
      sum += s;
      peak = std::max(peak, std::abs(s));
    }
    EXPECT_LT(std::abs(sum / kRateHz), 0.002 * kAmplitude) << "DC";
    EXPECT_LE(peak, 1.1f * kAmplitude);
  }
}

TEST_F(SquareWaveTest, LowTonesAreFullSquares) {
  const std::vector<float> second = steady(200, kRateHz);
  int plateau = 0;
  for (float s : second) plateau += std::abs(std::abs(s) - kAmplitude) < 1e-4f ? 1 : 0;
  // All but the two samples around each of the 400 edges.
  EXPECT_GT(plateau, kRateHz - 400 * 3);
}

TEST_F(SquareWaveTest, HarmonicsAboveNyquistDoNotFoldBack) {
  // 3100 Hz: its 13th and 15th harmonics lie past 22050 Hz and would fold back to 3800
  // and 2400 Hz, about 22 dB under the fundamental in a naive square wave.
  const std::vector<float> second = steady(3100, kRateHz);
  const double fundamental = levelAt(second, 3100);
  EXPECT_NEAR(fundamental, 4 / std::numbers::pi * kAmplitude, 0.05 * kAmplitude);
  EXPECT_NEAR(decibels(levelAt(second, 9300) / fundamental), decibels(1.0 / 3), 2.0) << "3rd harmonic";
  for (double alias : {3800.0, 2400.0, 10000.0}) {
    SCOPED_TRACE(alias);
    EXPECT_LT(decibels(levelAt(second, alias) / fundamental), -40);
  }
}

TEST_F(SquareWaveTest, FrequencyChangesKeepThePhase) {
  wave.setFrequency(441);
  render(wave, 1000);                                  // ten whole cycles: the phase is back at 0
  const std::vector<float> before = render(wave, 75);  // 0.75 of a cycle: low half
  ASSERT_NEAR(before.back(), -kAmplitude, 1e-4f);
  wave.setFrequency(662);
  const std::vector<float> after = render(wave, 400);
  EXPECT_NEAR(after.front(), -kAmplitude, 1e-4f) << "restarted the cycle";
  // The low half runs on to the next rising edge at the new pitch.
  const auto rise = std::find_if(after.begin(), after.end(), [](float s) { return s > 0; }) - after.begin();
  EXPECT_NEAR(static_cast<double>(rise), 0.25 * kRateHz / 662, 1.5);
  EXPECT_NEAR(zeroCrossings(after), 2.0 * 662 * 400 / kRateHz, 1);
}

TEST_F(SquareWaveTest, StartsAndStopsOnARamp) {
  wave.setFrequency(100);  // plateaus long enough to see the ramp alone
  const std::vector<float> start = render(wave, 200);
  EXPECT_LT(std::abs(start[0]), 0.05f * kAmplitude) << "click at the start";
  const auto full = std::find_if(start.begin(), start.end(), [](float s) { return s >= kAmplitude - 1e-6f; });
  const auto rampSamples = full - start.begin();
  EXPECT_GE(rampSamples, kRateHz / 2000) << "shorter than half a millisecond";
  EXPECT_LE(rampSamples, kRateHz / 500) << "longer than two milliseconds";
  for (std::size_t i = 1; i < static_cast<std::size_t>(rampSamples); ++i) EXPECT_GE(start[i], start[i - 1]);

  wave.setFrequency(0);
  const std::vector<float> stop = render(wave, 200);
  EXPECT_GT(stop[0], 0.9f * kAmplitude) << "click at the stop";
  const auto silent = std::find(stop.begin(), stop.end(), 0.0f);
  EXPECT_LE(silent - stop.begin(), kRateHz / 500);
  EXPECT_TRUE(std::all_of(silent, stop.end(), [](float s) { return s == 0; }));
}

TEST_F(SquareWaveTest, AStopFollowedAtOnceByATonePlaysOn) {
  // Back-to-back tones: the machine stops one and starts the next with no time between.
  const std::vector<float> first = steady(300, 100);
  wave.setFrequency(0);
  wave.setFrequency(500);
  const std::vector<float> next = render(wave, 10);
  EXPECT_NEAR(next[0], first.back(), 0.02f * kAmplitude);
}

TEST_F(SquareWaveTest, SilentWhenToldOrWhenThePitchIsOutOfReach) {
  for (int frequencyHz : {0, 22050, 32767, -5}) {
    SCOPED_TRACE(frequencyHz);
    SquareWave silent(kRateHz);
    silent.setFrequency(frequencyHz);
    const std::vector<float> out = render(silent, 1000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0; }));
  }
}

}  // namespace
}  // namespace quirk
