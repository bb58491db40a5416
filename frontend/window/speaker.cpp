#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/host/squarewave.h"
#include "frontend/window/sdlsubsystem.h"
#include "frontend/window/window.h"

namespace quirk {
namespace {

constexpr int kSampleRateHz = 44100;
// 256 frames are under 6 ms at 44100 Hz, so a tone starts well within 20 ms.
constexpr Uint16 kBufferFrames = 256;
// After this long with no tone the device is closed: SDL feeds an open one silence for
// ever, and a sound server behind it serves the stream. The next tone opens it again.
constexpr std::chrono::milliseconds kIdleBeforeClosing{1200};

// The speaker's square wave, made on SDL's audio thread; the machine's thread only
// hands it the frequency. A thread of ours closes the device once it has been silent.
class SdlSpeaker final : public Speaker {
 public:
  SdlSpeaker() = default;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;
  ~SdlSpeaker() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    if (closer_.joinable()) closer_.join();
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the audio thread
    if (audioHeld_) releaseSdlSubsystem(SDL_INIT_AUDIO);
  }

  // Starts the audio subsystem with the driver SDL picks from its hint (or the
  // environment) and opens the default device on it.
  bool open();

  void start(int frequencyHz) override;
  void stop() override;

 private:
  static void fill(void* self, Uint8* stream, int bytes);
  bool openDevice();  // with mutex_ held
  void closeWhenIdle();

  bool audioHeld_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  SDL_AudioDeviceID device_ = 0;  // 0 while closed
  bool sounding_ = false;
  std::uint64_t tones_ = 0;
  bool quit_ = false;
  std::thread closer_;
  std::atomic<int> frequencyHz_{0};
  // The audio thread's own, once the device runs.
  SquareWave wave_{kSampleRateHz};
  int playingHz_ = 0;
};

bool SdlSpeaker::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  audioHeld_ = true;
  {
    std::lock_guard lock(mutex_);
    if (!openDevice()) return false;
  }
  closer_ = std::thread([this] { closeWhenIdle(); });
  return true;
}

bool SdlSpeaker::openDevice() {
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRateHz;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kBufferFrames;
  wanted.callback = &SdlSpeaker::fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // The device's own rate saves SDL a resampler; format, channels and buffer size SDL
  // converts to when it must.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return false;
  wave_ = SquareWave(obtained.freq);  // the device is still paused
  playingHz_ = 0;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlSpeaker::start(int frequencyHz) {
  {
    std::lock_guard lock(mutex_);
    // Closed while idle: opened again, a few milliseconds late at most.
    if (device_ == 0 && !openDevice()) return;
    sounding_ = true;
    ++tones_;
    frequencyHz_.store(frequencyHz, std::memory_order_relaxed);
  }
  wake_.notify_one();
}

void SdlSpeaker::stop() {
  {
    std::lock_guard lock(mutex_);
    sounding_ = false;
    frequencyHz_.store(0, std::memory_order_relaxed);
  }
  wake_.notify_one();
}

void SdlSpeaker::closeWhenIdle() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || (device_ != 0 && !sounding_); });
    if (quit_) return;
    const std::uint64_t tones = tones_;
    if (wake_.wait_for(lock, kIdleBeforeClosing, [&] { return quit_ || tones_ != tones; })) continue;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
}

void SdlSpeaker::fill(void* self, Uint8* stream, int bytes) {
  auto& speaker = *static_cast<SdlSpeaker*>(self);
  const int frequencyHz = speaker.frequencyHz_.load(std::memory_order_relaxed);
  if (frequencyHz != speaker.playingHz_) {
    speaker.wave_.setFrequency(frequencyHz);
    speaker.playingHz_ = frequencyHz;
  }
  speaker.wave_.render(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float),
                       kSpeakerAmplitude);
}

// Linux without a sound card: ALSA (and sndio, which goes through it) would fill the
// terminal with complaints while SDL tries them.
bool noAlsaCard() {
#ifdef __linux__
  std::ifstream cards("/proc/asound/cards");
  std::string first;
  if (!cards || !std::getline(cards, first)) return true;
  return first.find("no soundcards") != std::string::npos;
#else
  return false;
#endif
}

// The audio drivers worth trying, in SDL's order. SDL's own choice stops at the
// first driver that starts, even when its device then fails to open; trying each in
// turn finds a working one further down.
std::vector<std::string> driversToTry() {
  std::vector<std::string> drivers;
  const bool skipAlsa = noAlsaCard();
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    const std::string name = SDL_GetAudioDriver(i);
    if (name == "disk" || name == "dummy") continue;  // they play to nobody
    if (skipAlsa && (name == "alsa" || name == "sndio")) continue;
    drivers.push_back(name);
  }
  return drivers;
}

std::unique_ptr<Speaker> openSpeaker() {
  // Beside a terminal nobody reads SDL's event queue, so SDL must not turn SIGINT and
  // SIGTERM into events there; beside the window the window has its own handlers.
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A driver the user named is tried alone, noise and all.
  if (std::getenv("SDL_AUDIODRIVER") != nullptr) {
    auto speaker = std::make_unique<SdlSpeaker>();
    if (speaker->open()) return speaker;
    return nullptr;
  }
  for (const std::string& driver : driversToTry()) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
    auto speaker = std::make_unique<SdlSpeaker>();
    if (speaker->open()) return speaker;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Speaker> makeSdlSpeaker() {
  std::unique_ptr<Speaker> speaker = openSpeaker();
  if (!speaker && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  return speaker;
}

}  // namespace quirk
