/*
 * Renders a log of speaker tones to a WAV file through libsndfile. Segment times become absolute
 * sample positions, and one Recorder moves forward through them, filling gaps with silence and
 * writing chunks from a single SquareWave. Its position never goes back, so the log is expected in
 * time order.
 */
#include "frontend/files/wav.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "frontend/host/squarewave.h"
#include "machine/clock.h"

namespace quirk {
namespace {

constexpr int kSampleRateHz = 44100;
constexpr std::size_t kChunkFrames = 4096;

// Each boundary is rounded from its absolute tick, so rounding errors do not add up over a long
// log; a negative time becomes sample 0.
long long sampleAt(double ticks) { return std::max(0LL, std::llround(ticks / kTicksPerSecond * kSampleRateHz)); }

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// Renders the wave up to the sample and writes it out.
class Recorder {
 public:
  Recorder(SNDFILE* file, const std::string& path) : file_(file), path_(path) {}

  // endSample is an absolute position, so one at or behind position_ writes nothing. From 0 to
  // 10000 the chunks are 4096, 4096 and 1808 frames.
  void renderTo(long long endSample) {
    while (position_ < endSample) {
      const auto frames = static_cast<std::size_t>(std::min<long long>(endSample - position_, kChunkFrames));
      wave_.render(chunk_.data(), frames, kSpeakerAmplitude);
      if (sf_writef_float(file_, chunk_.data(), static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames)) {
        throw std::runtime_error("cannot write the audio file " + path_ + ": " + sf_strerror(file_));
      }
      position_ += static_cast<long long>(frames);
    }
  }

  long long position() const { return position_; }
  void setFrequency(int frequencyHz) { wave_.setFrequency(frequencyHz); }

 private:
  SNDFILE* file_ = nullptr;
  std::string path_;
  SquareWave wave_{kSampleRateHz};
  std::vector<float> chunk_ = std::vector<float>(kChunkFrames);
  long long position_ = 0;
};

}  // namespace

void writeWav(const std::string& path, const ToneLog& log, double maxTicks) {
  SF_INFO info{};
  info.samplerate = kSampleRateHz;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // Closes the file if rendering throws; release() at the end prevents a second close.
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) throw std::runtime_error("cannot write the audio file " + path + ": " + sf_strerror(nullptr));

  const long long endSample = sampleAt(std::min(log.endTicks, maxTicks));
  Recorder recorder(file.get(), path);
  for (const ToneSegment& segment : log.segments) {
    const long long start = std::min(sampleAt(segment.startTicks), endSample);
    const long long end = std::min(sampleAt(segment.startTicks + segment.lengthTicks), endSample);
    if (end <= recorder.position()) continue;
    // The old tone fades out inside the gap. With no gap, nothing is rendered before the next
    // setFrequency, so the wave's gain and phase carry over.
    recorder.setFrequency(0);
    recorder.renderTo(start);
    recorder.setFrequency(segment.frequencyHz);
    recorder.renderTo(end);
  }
  recorder.setFrequency(0);
  recorder.renderTo(endSample);

  // sf_close reports what the last writes could not.
  if (sf_close(file.release()) != 0) throw std::runtime_error("cannot write the audio file " + path);
}

}  // namespace quirk
