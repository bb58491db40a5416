// What the real quirk binary's --audio-file holds, heard through sox as a user would
// play it: the menu's key tones, and silence in their place when the settings say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/desktop/childprocess.h"
#include "tests/support/setupdat.h"
#include "tests/support/tempdisk.h"

namespace quirk::test {
namespace {

constexpr int kRateHz = 44100;
constexpr double kTickMs = 1000.0 / 18.2;  // the machine's tick
// The intro notice's key, the splash's key some ticks later, then Down in the menu,
// each answered by its key tone; the pauses leave silence between them.
constexpr const char* kKeys = "x{pause 18}x{pause 18}{Down}";

std::string settingsWithSound(int sound) { return test::SetupDat{.sound = std::to_string(sound)}.text(); }

// One run of the menu with the audio file and the trace.
struct Recording {
  std::vector<std::int16_t> samples;  // as sox decodes them, mono at 44100 Hz
  std::string stat;                   // sox's stat report of the file
  std::vector<double> toneTicks;      // where the trace says each tone started
  double powerOffTicks = 0;
};

std::optional<double> statField(const std::string& stat, const std::string& label) {
  const std::size_t at = stat.find(label);
  if (at == std::string::npos) return std::nullopt;
  std::istringstream in(stat.substr(at + label.size()));
  double value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

Recording record(int sound) {
  TempDisk disk;
  disk.write("setup.dat", settingsWithSound(sound));
  const std::string wav = (disk.path() / "speaker.wav").string();
  const std::string trace = (disk.path() / "trace.txt").string();
  const CommandResult ran = runCommand(
      std::string(QUIRK_BINARY) + " --display headless --disk " + shellQuoted(disk.path().string()) + " --keys " +
      shellQuoted(kKeys) + " --audio-file " + shellQuoted(wav) + " --trace " + shellQuoted(trace) + " PICKER7 2>&1");
  EXPECT_EQ(ran.status, 0) << ran.output;

  Recording recording;
  const CommandResult decoded = runCommand("sox " + shellQuoted(wav) + " -t raw -e signed-integer -b 16 -L -c 1 -r " +
                                           std::to_string(kRateHz) + " - 2>/dev/null");
  EXPECT_EQ(decoded.status, 0) << "sox cannot read " << wav;
  for (std::size_t i = 0; i + 1 < decoded.output.size(); i += 2) {
    const auto low = static_cast<std::uint8_t>(decoded.output[i]);
    const auto high = static_cast<std::uint8_t>(decoded.output[i + 1]);
    recording.samples.push_back(static_cast<std::int16_t>(low | (high << 8)));
  }
  recording.stat = runCommand("sox " + shellQuoted(wav) + " -n stat 2>&1").output;

  std::ifstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    double ticks = 0;
    std::string event;
    fields >> ticks >> event;
    if (event == "tone") recording.toneTicks.push_back(ticks);
    if (event == "poweroff") recording.powerOffTicks = ticks;
  }
  return recording;
}

// A stretch of sound between silences.
struct Burst {
  std::size_t first = 0;  // first and last sample above half the peak
  std::size_t last = 0;
  double startMs() const { return first * 1000.0 / kRateHz; }
  double lengthMs() const { return (last - first + 1) * 1000.0 / kRateHz; }
};

// Runs of samples above half the peak, split where 10 ms or more lie below it.
std::vector<Burst> bursts(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
  std::vector<Burst> found;
  if (peak == 0) return found;
  const std::size_t gap = kRateHz / 100;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(int{samples[i]}) * 2 <= peak) continue;
    if (found.empty() || i - found.back().last > gap) found.push_back(Burst{i, i});
    found.back().last = i;
  }
  return found;
}

// The frequency of a square wave from its upward zero crossings within the burst.
double frequencyHz(const std::vector<std::int16_t>& samples, const Burst& burst) {
  std::vector<std::size_t> rising;
  for (std::size_t i = burst.first + 1; i <= burst.last; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) rising.push_back(i);
  }
  if (rising.size() < 2) return 0;
  return (rising.size() - 1) * double(kRateHz) / double(rising.back() - rising.front());
}

class SpeakerRecording : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveProgram("sox")) GTEST_SKIP() << "sox is not installed (tools/install-deps)";
  }
};

// Each key the menu answers sounds 1000 Hz for one tick, where the trace says, with
// silence between; the file runs from power-on to power-off.
TEST_F(SpeakerRecording, MenuKeyTonesAreOneTickOf1000Hz) {
  const Recording recording = record(1);
  ASSERT_EQ(recording.toneTicks.size(), 3u);
  const std::vector<Burst> found = bursts(recording.samples);
  ASSERT_EQ(found.size(), 3u);
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE("tone " + std::to_string(i + 1));
    EXPECT_NEAR(frequencyHz(recording.samples, found[i]), 1000.0, 10.0);
    EXPECT_NEAR(found[i].lengthMs(), kTickMs, 1.5);
    EXPECT_NEAR(found[i].startMs(), recording.toneTicks[i] * kTickMs, 3.0);
  }
  const double fileMs = recording.samples.size() * 1000.0 / kRateHz;
  EXPECT_NEAR(fileMs, recording.powerOffTicks * kTickMs, 2.0);

  // Between the tones nothing, once the last tone has died away.
  const std::size_t fade = kRateHz * 3 / 1000;
  int loudestBetween = 0;
  for (std::size_t i = 0; i + 1 < found.size(); ++i) {
    for (std::size_t s = found[i].last + fade; s + fade < found[i + 1].first; ++s) {
      loudestBetween = std::max(loudestBetween, std::abs(int{recording.samples[s]}));
    }
  }
  EXPECT_EQ(loudestBetween, 0);
}

// With sound 0 in the settings every tone is silence of the same length: the file is
// as long as with sound, and silent throughout.
TEST_F(SpeakerRecording, SoundOffIsSilenceOfTheSameLength) {
  const Recording withSound = record(1);
  const Recording without = record(0);
  EXPECT_EQ(without.samples.size(), withSound.samples.size());
  EXPECT_EQ(without.toneTicks, withSound.toneTicks);
  EXPECT_TRUE(bursts(without.samples).empty());

  const auto silentRms = statField(without.stat, "RMS     amplitude:");
  const auto soundRms = statField(withSound.stat, "RMS     amplitude:");
  ASSERT_TRUE(silentRms && soundRms) << without.stat;
  EXPECT_LT(*silentRms, 0.0001) << without.stat;
  EXPECT_GT(*soundRms, 0.01) << withSound.stat;
  EXPECT_EQ(statField(without.stat, "Length (seconds):"), statField(withSound.stat, "Length (seconds):"));
}

}  // namespace
}  // namespace quirk::test
