/*
 * Checks writeWav by rendering hand-made tone logs to a file and reading the result back from its
 * bytes. A test fills a ToneLog with segments and an end time in ticks, and the fixture writes it
 * into a temporary folder and parses it into format fields and samples. Ticks are turned into
 * sample positions, so that stretches of the recording can be tested for silence or have their
 * pitch judged by counting sign changes. The parser is independent of the writer, so a wrong
 * header or length shows up here.
 */
#include "frontend/files/wav.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace quirk {
namespace {

// Ticks run at 18.2 a second, so one lasts about 2423.08 samples at 44100 Hz.
constexpr double kSamplesPerTick = 44100 / 18.2;

struct Wav {
  int format = 0;
  int channels = 0;
  int rateHz = 0;
  int bits = 0;
  std::vector<std::int16_t> samples;
};

// Reads a little-endian number from its highest byte down: 44 AC 00 00 in hex gives 0xAC44, or
// 44100. The cast stops bytes from 0x80 up being sign-extended, and at() throws if the file ends
// too early.
std::uint32_t little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// Just enough of RIFF to find the format and the samples.
Wav readWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    throw std::runtime_error("not a WAV file");
  }
  Wav wav;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const std::uint32_t size = little(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      wav.format = static_cast<int>(little(bytes, body, 2));
      wav.channels = static_cast<int>(little(bytes, body + 2, 2));
      wav.rateHz = static_cast<int>(little(bytes, body + 4, 4));
      // Offset 14 skips the byte rate and block alignment, which are not checked.
      wav.bits = static_cast<int>(little(bytes, body + 14, 2));
    } else if (id == "data") {
      for (std::size_t i = 0; i + 1 < size; i += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(little(bytes, body + i, 2)));
      }
    }
    // RIFF chunks start at even offsets, so an odd-sized body is followed by a pad byte that its
    // size does not count.
    at = body + size + (size & 1);
  }
  return wav;
}

// Zeros are skipped without forgetting the last sign, so 5, 0, -3 counts as one crossing. A tone
// crosses twice a cycle, hence the 2 * hz * seconds the tests expect.
int zeroCrossings(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  int crossings = 0;
  int last = 0;
  for (std::size_t i = from; i < to; ++i) {
    const int s = samples[i];
    if (s == 0) continue;
    if (last != 0 && (s > 0) != (last > 0)) ++crossings;
    last = s;
  }
  return crossings;
}

bool silent(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  return std::all_of(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to),
                     [](std::int16_t s) { return s == 0; });
}

// Rounds the whole position once rather than adding up rounded ticks, so the error does not grow
// with time.
std::size_t sampleOf(double ticks) { return static_cast<std::size_t>(std::llround(ticks * kSamplesPerTick)); }

// A fade of a couple of milliseconds follows the end of a tone.
constexpr std::size_t kFadeSamples = 100;

class WavTest : public ::testing::Test {
 protected:
  WavTest() {
    // mkdtemp fills in the X's in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "quirk-wav-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  ~WavTest() override { std::filesystem::remove_all(folder_); }

  Wav record(const ToneLog& log) {
    const auto path = folder_ / "out.wav";
    writeWav(path.string(), log);
    return readWav(path);
  }

  std::filesystem::path folder_;
};

TEST_F(WavTest, AMenuKeyIsOneTickOf1000HzThenSilence) {
  ToneLog log;
  // A segment is its start tick, its length in ticks and its frequency, where 0 Hz is silence.
  log.segments = {{0, 1, 1000}, {1, 1, 0}};
  log.endTicks = 2;
  const Wav wav = record(log);

  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rateHz, 44100);
  EXPECT_EQ(wav.bits, 16);
  ASSERT_EQ(wav.samples.size(), sampleOf(2));  // 4846

  const std::size_t toneEnd = sampleOf(1);
  // 54.9 ms of 1000 Hz: two crossings a millisecond.
  EXPECT_NEAR(zeroCrossings(wav.samples, 0, toneEnd), 2000.0 * static_cast<double>(toneEnd) / 44100, 2);
  const auto [low, high] = std::minmax_element(wav.samples.begin(), wav.samples.begin() + toneEnd);
  EXPECT_NEAR(*high, 0.25 * 32767, 400) << "about -12 dBFS";
  EXPECT_NEAR(*low, -0.25 * 32767, 400);
  EXPECT_TRUE(silent(wav.samples, toneEnd + kFadeSamples, wav.samples.size()));
}

TEST_F(WavTest, TonesSitAtTheirTicksWithSilenceBetween) {
  ToneLog log;
  // A gap with no segment at all, a tone, a silent segment, a tone running past power-off.
  log.segments = {{2.5, 3, 440}, {5.5, 2, 0}, {7.5, 10, 2000}};
  log.endTicks = 9.25;
  const Wav wav = record(log);
  ASSERT_EQ(wav.samples.size(), sampleOf(9.25));

  EXPECT_TRUE(silent(wav.samples, 0, sampleOf(2.5)));
  EXPECT_FALSE(silent(wav.samples, sampleOf(2.5), sampleOf(2.5) + 50)) << "late start";
  EXPECT_NEAR(zeroCrossings(wav.samples, sampleOf(2.5), sampleOf(5.5)), 2 * 440 * 3 / 18.2, 2);
  EXPECT_TRUE(silent(wav.samples, sampleOf(5.5) + kFadeSamples, sampleOf(7.5)));
  EXPECT_FALSE(silent(wav.samples, sampleOf(7.5), sampleOf(7.5) + 50)) << "late start";
  // Only 1.75 of the last tone's 10 ticks come before the end at 9.25, giving about 385 crossings.
  EXPECT_NEAR(zeroCrossings(wav.samples, sampleOf(7.5), wav.samples.size()), 2 * 2000 * 1.75 / 18.2, 2);
}

TEST_F(WavTest, NothingPlayedIsSilenceToPowerOff) {
  ToneLog log;
  // 18.2 ticks are exactly one second, hence 44100 samples.
  log.endTicks = 18.2;
  const Wav wav = record(log);
  ASSERT_EQ(wav.samples.size(), 44100u);
  EXPECT_TRUE(silent(wav.samples, 0, wav.samples.size()));
}

TEST_F(WavTest, ALongRunKeepsItsBeginningUpToTheBound) {
  ToneLog log;
  log.segments = {{0, 1, 1000}, {30, 50, 440}};
  log.endTicks = 100;
  const auto path = folder_ / "out.wav";
  // The bound of 40 ticks falls inside the second tone, leaving 10 of its 50 ticks, or about 484
  // crossings.
  writeWav(path.string(), log, 40);
  const Wav wav = readWav(path);
  ASSERT_EQ(wav.samples.size(), sampleOf(40));
  EXPECT_NEAR(zeroCrossings(wav.samples, sampleOf(30), sampleOf(40)), 2 * 440 * 10 / 18.2, 2);
}

TEST_F(WavTest, AFileThatCannotBeWrittenThrows) {
  ToneLog log;
  log.endTicks = 1;
  EXPECT_THROW(writeWav((folder_ / "no-such-folder" / "out.wav").string(), log), std::runtime_error);
}

}  // namespace
}  // namespace quirk
