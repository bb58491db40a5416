// The SDL speaker, played into SDL's "disk" audio driver, which writes the samples
// the callback makes to a file at the pace of a real device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frontend/window/window.h"
#include "tests/support/playback.h"

namespace quirk {
namespace {

using test::ScopedEnv;

TEST(SdlSpeakerTest, PlaysASquareWaveAtAModerateLevelAndStops) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quirk-speaker-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const std::filesystem::path raw = folder / "speaker.raw";
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", raw.string());
    std::unique_ptr<Speaker> speaker = makeSdlSpeaker();
    ASSERT_NE(speaker, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    speaker->start(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    speaker->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  const std::vector<float> samples = test::readFloats(raw);
  std::filesystem::remove_all(folder);

  const auto loud = [](float s) { return std::abs(s) > 0.2f; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  ASSERT_LT(first, last) << "nothing played";
  // Around the tone lie only its ramps (under 2 ms), then silence.
  constexpr long kRampSamples = 100;
  const auto silent = [](float s) { return s == 0; };
  ASSERT_GT(first - samples.begin(), kRampSamples);
  ASSERT_GT(samples.end() - last, kRampSamples);
  EXPECT_TRUE(std::all_of(samples.begin(), first - kRampSamples, silent)) << "sound before start";
  EXPECT_TRUE(std::all_of(last + kRampSamples, samples.end(), silent)) << "sound after stop";

  const double seconds = static_cast<double>(last - first) / 44100;
  EXPECT_GT(seconds, 0.2);
  EXPECT_LT(seconds, 0.45);
  const test::Tone tone = test::measureTone(samples, first - samples.begin(), last - samples.begin() - 1);
  EXPECT_NEAR(tone.hz, 1000, 20);
  EXPECT_NEAR(tone.peak, 0.25f, 0.02f) << "about -12 dBFS";
}

// SDL feeds an open device silence for ever: a second and a little after a tone the
// device is closed (the disk driver's file stops growing), and the next tone opens it
// again and is heard.
TEST(SdlSpeakerTest, ClosesTheDeviceAfterASecondOfSilenceAndOpensItForTheNextTone) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quirk-speaker-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const std::filesystem::path raw = folder / "speaker.raw";
  const auto size = [&] {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(raw, ec);
    return ec ? std::uintmax_t{0} : bytes;
  };
  // Waits until the file has not grown for a quarter of a second; how long that took.
  const auto untilStill = [&] {
    const auto begin = std::chrono::steady_clock::now();
    std::uintmax_t last = size();
    auto since = begin;
    while (std::chrono::steady_clock::now() - begin < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (size() != last) {
        last = size();
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > std::chrono::milliseconds(250)) {
        return since - begin;
      }
    }
    return std::chrono::steady_clock::duration::max();
  };
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", raw.string());
    std::unique_ptr<Speaker> speaker = makeSdlSpeaker();
    ASSERT_NE(speaker, nullptr);
    for (int tone = 0; tone < 2; ++tone) {
      speaker->start(1000);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      speaker->stop();
      const auto ran = untilStill();
      EXPECT_GE(ran, std::chrono::milliseconds(1000)) << "tone " << tone << ": closed too soon";
      EXPECT_LT(ran, std::chrono::seconds(20)) << "tone " << tone << ": the device stays open";
      const std::vector<float> samples = test::readFloats(raw);
      EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float s) { return std::abs(s) > 0.2f; }))
          << "tone " << tone << " not heard";
      std::filesystem::remove(raw);
    }
  }
  std::filesystem::remove_all(folder);
}

// The one line that says so is quirk's to write, once (see BackgroundSpeaker).
TEST(SdlSpeakerTest, NoAudioDeviceGivesNoneAndSaysNothing) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  testing::internal::CaptureStderr();
  std::unique_ptr<Speaker> speaker = makeSdlSpeaker();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(speaker, nullptr);
  EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace quirk
