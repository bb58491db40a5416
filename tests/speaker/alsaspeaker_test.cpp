// The ALSA speaker played into ALSA's file plugin over a null device. That device takes
// samples as fast as they come, so this shows what is played, not when.
#include "frontend/speaker/alsaspeaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/playback.h"
#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

using std::chrono::milliseconds;

class AlsaSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_.path() / "asound.conf")
        << "pcm.!default { type file slave.pcm { type null } file \"" << raw().string() << "\" format \"raw\" }\n";
  }

  std::filesystem::path raw() const { return folder_.path() / "speaker.raw"; }
  std::uintmax_t written() const {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(raw(), ec);
    return ec ? 0 : size;
  }
  // Waits until the device has stopped taking samples.
  void waitForIdle() const {
    std::uintmax_t before = written();
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(milliseconds(50));
      const std::uintmax_t now = written();
      if (now == before) return;
      before = now;
    }
    ADD_FAILURE() << "the device never went idle";
  }

  test::TempDisk folder_;
  test::ScopedEnv config_{"ALSA_CONFIG_PATH", (folder_.path() / "asound.conf").string()};
};

// Runs of loud samples (above 0.2), split by at least 10 ms below it.
std::vector<std::pair<std::size_t, std::size_t>> bursts(const std::vector<float>& samples) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) <= 0.2f) continue;
    if (found.empty() || i - found.back().second > 441) found.emplace_back(i, i);
    found.back().second = i;
  }
  return found;
}

// Each tone is a 1000 Hz square wave at -12 dBFS with silence before and after it; the
// device stops between tones and starts again for the next.
TEST_F(AlsaSpeakerTest, PlaysEachToneBetweenSilencesAndStopsBetweenThem) {
  std::unique_ptr<Speaker> speaker = makeAlsaSpeaker();
  ASSERT_NE(speaker, nullptr);
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(written(), 0u) << "the device ran before any tone";
  for (int tone = 0; tone < 2; ++tone) {
    speaker->start(1000);
    std::this_thread::sleep_for(milliseconds(2));
    speaker->stop();
    waitForIdle();
  }
  const std::uintmax_t idle = written();
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(written(), idle) << "the device runs on with no tone";
  speaker.reset();

  const std::vector<float> all = test::readFloats(raw());
  const auto found = bursts(all);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_GT(found[0].first, 100u) << "a lead of silence first";
  for (const auto& [first, last] : found) {
    const test::Tone tone = test::measureTone(all, first, last);
    EXPECT_NEAR(tone.hz, 1000, 30);
    EXPECT_NEAR(tone.peak, 0.25f, 0.02f);
  }
  EXPECT_EQ(all.back(), 0.0f) << "ends in silence";
}

TEST_F(AlsaSpeakerTest, NoDeviceGivesNone) {
  std::ofstream(folder_.path() / "asound.conf") << "pcm.!default { type hw card 99 }\n";
  EXPECT_EQ(makeAlsaSpeaker(), nullptr);
}

}  // namespace
}  // namespace quirk
