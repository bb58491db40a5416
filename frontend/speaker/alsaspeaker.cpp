#include "frontend/speaker/alsaspeaker.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frontend/host/squarewave.h"
#include "frontend/speaker/residentpages.h"

namespace quirk {
namespace {

constexpr unsigned kSampleRateHz = 44100;
// The whole buffer: a tone starts about this late, well within 20 ms.
constexpr unsigned kLatencyUs = 16000;
// Silence played on after a tone before the device stops, so tones with short gaps
// between them run on one stream.
constexpr int kHangoverMs = 200;
// After this long with no tone the device is closed: a sound server keeps a client's
// stream, and the threads that serve it, busy for as long as it is open. Opening it
// again for the next tone takes a few milliseconds.
constexpr std::chrono::milliseconds kIdleBeforeClosing{1000};

// ALSA reports to stderr what it tries and fails while it reads its configuration;
// quirk says once on its own that the machine runs silently.
void quiet(const char*, int, const char*, int, const char*, ...) {}

class AlsaSpeaker final : public Speaker {
 public:
  AlsaSpeaker() = default;
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;
  ~AlsaSpeaker() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    closeDevice();
  }

  bool open();
  void start(int frequencyHz) override;
  void stop() override;

 private:
  using Clock = std::chrono::steady_clock;

  bool openDevice();
  void closeDevice();
  void run();
  bool play();
  bool write(std::vector<float>& samples);

  snd_pcm_t* pcm_ = nullptr;
  // libasound, this module and what the device brought in (a sound server's client
  // libraries): their pages are let go of while the device is closed.
  std::set<std::string> soundLibraries_;
  bool floatSamples_ = true;
  snd_pcm_uframes_t bufferFrames_ = 0;
  snd_pcm_uframes_t periodFrames_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  int frequencyHz_ = 0;
  // A tone that started and stopped before the audio thread saw it (a busy machine) is
  // played late, whole, rather than lost.
  bool toneSeen_ = true;
  Clock::time_point toneStart_;
  int lateHz_ = 0;
  long lateFrames_ = 0;
  bool unheard_ = false;  // the device would not open for this tone: waiting for the next
  bool quit_ = false;
  std::thread thread_;
  // The audio thread's own.
  SquareWave wave_{kSampleRateHz};
  std::vector<std::int16_t> converted_;
};

// The file a function of a loaded library is in, as /proc/self/maps names it.
std::string libraryOf(const void* function) {
  Dl_info info{};
  if (::dladdr(function, &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::string() : path.string();
}

bool AlsaSpeaker::open() {
  snd_lib_error_set_handler(&quiet);
  const std::set<std::string> before = mappedFiles();
  if (!openDevice()) return false;
  for (const std::string& file : mappedFiles()) {
    if (before.count(file) == 0) soundLibraries_.insert(file);
  }
  for (const void* function :
       {reinterpret_cast<const void*>(&snd_pcm_open), reinterpret_cast<const void*>(&makeAlsaSpeaker)}) {
    if (std::string file = libraryOf(function); !file.empty()) soundLibraries_.insert(file);
  }
  thread_ = std::thread([this] { run(); });
  return true;
}

bool AlsaSpeaker::openDevice() {
  if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    pcm_ = nullptr;
    return false;
  }
  // Floats where the device path converts them, else 16 bits; the plug layer resamples.
  floatSamples_ = true;
  if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRateHz, 1, kLatencyUs) <
      0) {
    floatSamples_ = false;
    if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRateHz, 1, kLatencyUs) <
        0) {
      closeDevice();
      return false;
    }
  }
  if (snd_pcm_get_params(pcm_, &bufferFrames_, &periodFrames_) < 0 || periodFrames_ == 0) {
    closeDevice();
    return false;
  }
  snd_pcm_drop(pcm_);
  return true;
}

void AlsaSpeaker::closeDevice() {
  if (pcm_ != nullptr) snd_pcm_close(pcm_);
  pcm_ = nullptr;
}

void AlsaSpeaker::start(int frequencyHz) {
  {
    std::lock_guard lock(mutex_);
    frequencyHz_ = frequencyHz;
    toneSeen_ = false;
    toneStart_ = Clock::now();
    unheard_ = false;
  }
  wake_.notify_one();
}

void AlsaSpeaker::stop() {
  std::lock_guard lock(mutex_);
  if (!toneSeen_ && frequencyHz_ != 0) {
    const std::chrono::duration<double> length = Clock::now() - toneStart_;
    lateHz_ = frequencyHz_;
    lateFrames_ = static_cast<long>(length.count() * kSampleRateHz) + 1;
  }
  frequencyHz_ = 0;
}

void AlsaSpeaker::run() {
  for (;;) {
    bool idle = false;
    {
      std::unique_lock lock(mutex_);
      const auto toneWaiting = [this] { return quit_ || (!unheard_ && (frequencyHz_ != 0 || lateFrames_ > 0)); };
      if (pcm_ != nullptr) {
        idle = !wake_.wait_for(lock, kIdleBeforeClosing, toneWaiting);
      } else {
        wake_.wait(lock, toneWaiting);
      }
      if (quit_) return;
    }
    if (idle) {
      closeDevice();
      releaseCleanPages(soundLibraries_);
      continue;
    }
    // A device that will not open now (the sound server gone) leaves this tone unheard;
    // the next one tries again.
    if ((pcm_ == nullptr && !openDevice()) || !play()) {
      closeDevice();
      std::lock_guard lock(mutex_);
      unheard_ = true;
      toneSeen_ = true;
      lateFrames_ = 0;
    }
  }
}

// One stream: from a tone starting to the hangover's end.
bool AlsaSpeaker::play() {
  if (snd_pcm_prepare(pcm_) < 0) return false;
  std::vector<float> samples(periodFrames_);
  // A lead of silence as deep as the buffer runs while playing, so that a tone's start
  // is as late as its end and it sounds as long as it was played.
  for (snd_pcm_uframes_t lead = periodFrames_; lead < bufferFrames_; lead += periodFrames_) {
    std::fill(samples.begin(), samples.end(), 0.0f);
    if (!write(samples)) return false;
  }
  const long hangoverPeriods = static_cast<long>(kHangoverMs) * kSampleRateHz / 1000 / static_cast<long>(periodFrames_);
  long silentPeriods = 0;
  while (silentPeriods < hangoverPeriods) {
    int frequencyHz = 0;
    {
      std::lock_guard lock(mutex_);
      if (quit_) break;
      toneSeen_ = true;
      frequencyHz = frequencyHz_;
      if (lateFrames_ > 0) {
        frequencyHz = lateHz_;
        lateFrames_ -= static_cast<long>(samples.size());
      }
    }
    if (frequencyHz != wave_.frequencyHz()) wave_.setFrequency(frequencyHz);
    wave_.render(samples.data(), samples.size(), kSpeakerAmplitude);
    const bool silent = frequencyHz == 0 && samples.back() == 0.0f && samples.front() == 0.0f;
    silentPeriods = silent ? silentPeriods + 1 : 0;
    if (!write(samples)) return false;
  }
  snd_pcm_drop(pcm_);  // only silence is left in the buffer
  return true;
}

// Writes one period, waiting while the buffer is full; an underrun is recovered from.
bool AlsaSpeaker::write(std::vector<float>& samples) {
  const void* data = samples.data();
  if (!floatSamples_) {
    converted_.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) converted_[i] = static_cast<std::int16_t>(samples[i] * 32767);
    data = converted_.data();
  }
  snd_pcm_uframes_t done = 0;
  while (done < samples.size()) {
    const std::size_t bytesPerFrame = floatSamples_ ? sizeof(float) : sizeof(std::int16_t);
    const snd_pcm_sframes_t written =
        snd_pcm_writei(pcm_, static_cast<const char*>(data) + done * bytesPerFrame, samples.size() - done);
    if (written < 0) {
      if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return false;
      continue;
    }
    done += static_cast<snd_pcm_uframes_t>(written);
  }
  return true;
}

}  // namespace

std::unique_ptr<Speaker> makeAlsaSpeaker() {
  auto speaker = std::make_unique<AlsaSpeaker>();
  if (!speaker->open()) return nullptr;
  return speaker;
}

}  // namespace quirk
