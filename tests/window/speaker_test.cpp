// The SDL speaker, played into SDL's "disk" audio driver, which writes the samples
// the callback makes to a file at the pace of a real device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/window/window.h"

namespace quirk {
namespace {

// Sets an environment variable for the scope and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<float> readFloats(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
  return samples;
}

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
  const std::vector<float> samples = readFloats(raw);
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
  int crossings = 0;
  float peak = 0;
  for (auto s = first + 1; s < last; ++s) {
    if ((*s > 0) != (*(s - 1) > 0)) ++crossings;
    peak = std::max(peak, std::abs(*s));
  }
  EXPECT_NEAR(crossings / seconds / 2, 1000, 20);
  EXPECT_NEAR(peak, 0.25f, 0.02f) << "about -12 dBFS";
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
