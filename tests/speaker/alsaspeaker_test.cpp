// The ALSA speaker played into ALSA's file plugin over a null device. That device takes
// samples as fast as they come, so this shows what is played, not when.
#include "frontend/speaker/alsaspeaker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/speaker/residentpages.h"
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

// After a second without a tone the device is closed, so a sound server behind it has
// nothing to serve; the next tone opens it again and is heard whole.
TEST_F(AlsaSpeakerTest, ClosesTheDeviceAfterASecondOfSilenceAndOpensItForTheNextTone) {
  // Whether this process holds the device's file open.
  const auto deviceOpen = [this] {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      std::error_code link;
      if (std::filesystem::read_symlink(fd.path(), link) == raw()) return true;
    }
    return false;
  };
  const auto waitFor = [](const auto& ready) {
    for (int i = 0; i < 1000; ++i) {
      if (ready()) return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  };
  const auto made = std::chrono::steady_clock::now();
  std::unique_ptr<Speaker> speaker = makeAlsaSpeaker();
  ASSERT_NE(speaker, nullptr);
  EXPECT_TRUE(deviceOpen());
  ASSERT_TRUE(waitFor([&] { return !deviceOpen(); })) << "the device stays open without a tone";
  EXPECT_GE(std::chrono::steady_clock::now() - made, milliseconds(1000)) << "closed before a second had passed";

  for (int tone = 0; tone < 2; ++tone) {
    const auto before = std::chrono::steady_clock::now();
    speaker->start(1000);
    std::this_thread::sleep_for(milliseconds(2));
    speaker->stop();
    ASSERT_TRUE(waitFor([&] { return !test::readFloats(raw()).empty() && !deviceOpen(); }))
        << "tone " << tone << ": not played, or the device stays open after it";
    EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(1000)) << "closed too soon after the tone";
    // Each opening starts the file afresh: the tone, whole.
    const std::vector<float> all = test::readFloats(raw());
    const auto found = bursts(all);
    ASSERT_EQ(found.size(), 1u) << "tone " << tone;
    EXPECT_NEAR(test::measureTone(all, found[0].first, found[0].second).hz, 1000, 30);
    std::filesystem::remove(raw());
  }
}

// Resident pages of a file mapped read-only are let go of, and read back the same at the
// next use; a mapping written to, and a file not named, keep theirs.
TEST(ResidentPages, CleanPagesOfTheFilesNamedAreLetGo) {
  test::TempDisk folder;
  const std::filesystem::path file = folder.path() / "library";
  constexpr std::size_t kSize = 64 * 4096;
  std::string bytes(kSize, '\0');
  for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(i / 4096 + i * 7 + 1);
  folder.write("library", bytes);
  const int fd = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  auto* clean = static_cast<const char*>(::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0));
  auto* written = static_cast<char*>(::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
  ::close(fd);
  ASSERT_NE(clean, MAP_FAILED);
  ASSERT_NE(written, MAP_FAILED);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kSize; i += 4096) sum += static_cast<unsigned char>(clean[i]);
  written[0] = 'w';
  // The kilobytes of a mapping resident in this process, as smaps tells.
  const auto resident = [](const void* at) {
    std::ifstream smaps("/proc/self/smaps");
    char start[32];
    std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(at));
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
      if (line.rfind(start, 0) == 0) inside = true;
      if (inside && line.rfind("Rss:", 0) == 0) return std::atol(line.c_str() + 4);
    }
    return -1L;
  };
  ASSERT_EQ(resident(clean), 256);

  EXPECT_EQ(releaseCleanPages({"/not/mapped"}), 0u);
  EXPECT_EQ(resident(clean), 256);
  const std::string name = std::filesystem::canonical(file).string();
  EXPECT_TRUE(mappedFiles().count(name));
  EXPECT_EQ(releaseCleanPages({name}), kSize) << "the read-only mapping, not the written one";
  EXPECT_EQ(resident(clean), 0);
  EXPECT_EQ(std::string(clean, kSize), bytes) << "read back the same";
  EXPECT_EQ(written[0], 'w') << "a written copy is kept";
  ::munmap(const_cast<char*>(clean), kSize);
  ::munmap(written, kSize);
  EXPECT_GT(sum, 0u);
}

TEST_F(AlsaSpeakerTest, NoDeviceGivesNone) {
  std::ofstream(folder_.path() / "asound.conf") << "pcm.!default { type hw card 99 }\n";
  EXPECT_EQ(makeAlsaSpeaker(), nullptr);
}

}  // namespace
}  // namespace quirk
