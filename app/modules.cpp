#include "app/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace quirk {
namespace {

std::filesystem::path executableFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

// Installed, the modules are in their own folder at a fixed place from bin (worked out
// when the build was configured), so a moved tree still finds them; in the build tree
// they sit beside quirk.
std::vector<std::filesystem::path> modulePlaces(const std::filesystem::path& self, const char* file) {
  std::vector<std::filesystem::path> places;
#ifdef QUIRK_MODULE_RELDIR
  places.push_back(self / QUIRK_MODULE_RELDIR / file);
#endif
  places.push_back(self / file);
  return places;
}

const void* loadTable(const char* file, const char* symbol, std::string& error) {
  const std::filesystem::path self = executableFolder();
  error = std::string("cannot find ") + file;
  if (self.empty()) return nullptr;  // never a module from the current folder
  for (const std::filesystem::path& place : modulePlaces(self, file)) {
    if (!std::filesystem::exists(place)) continue;
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      error = ::dlerror();
      continue;
    }
    if (const void* table = ::dlsym(handle, symbol)) return table;
    error = std::string(file) + " has no " + symbol;
  }
  return nullptr;
}

bool present(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool soundCard() {
  std::ifstream cards("/proc/asound/cards");
  std::string first;
  return cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos;
}

// A PipeWire or PulseAudio server to talk to, or an ALSA setup of the user's own.
bool soundServer() {
  if (std::getenv("PULSE_SERVER") != nullptr || std::getenv("ALSA_CONFIG_PATH") != nullptr) return true;
  if (const char* home = std::getenv("HOME"); home != nullptr && present(std::filesystem::path(home) / ".asoundrc")) {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return false;
  const std::filesystem::path folder = runtime;
  return present(folder / "pulse" / "native") || present(folder / "pipewire-0");
}

std::unique_ptr<Speaker> sdlSpeaker() {
  std::string error;
  const WindowModule* module = loadWindowModule(error);
  return module != nullptr ? module->makeSdlSpeaker() : nullptr;
}

std::unique_ptr<Speaker> openHostSpeaker() {
  if (std::getenv("SDL_AUDIODRIVER") != nullptr) return sdlSpeaker();
  const bool server = soundServer();
  if (!server && !soundCard()) return nullptr;
  std::string error;
  if (const SpeakerModule* module = loadSpeakerModule(error)) {
    if (auto speaker = module->makeSpeaker()) return speaker;
  }
  // A sound server that ALSA does not lead to (no plugin for it): SDL talks to it itself.
  return server ? sdlSpeaker() : nullptr;
}

}  // namespace

const WindowModule* loadWindowModule(std::string& error) {
  return static_cast<const WindowModule*>(loadTable("quirk-window.so", kWindowModuleSymbol, error));
}

const SpeakerModule* loadSpeakerModule(std::string& error) {
  return static_cast<const SpeakerModule*>(loadTable("quirk-speaker.so", kSpeakerModuleSymbol, error));
}

const AudioFileModule* loadAudioFileModule(std::string& error) {
  return static_cast<const AudioFileModule*>(loadTable("quirk-audiofile.so", kAudioFileModuleSymbol, error));
}

const PictureModule* loadPictureModule(std::string& error) {
  return static_cast<const PictureModule*>(loadTable("quirk-pictures.so", kPictureModuleSymbol, error));
}

void unloadPictureModule() {
  const std::filesystem::path self = executableFolder();
  if (self.empty()) return;
  for (const std::filesystem::path& place : modulePlaces(self, "quirk-pictures.so")) {
    // The handle of the load made earlier: asking for it counts once more, so twice down.
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) continue;
    ::dlclose(handle);
    ::dlclose(handle);
    return;
  }
}

void BackgroundSpeaker::open() {
  if (opened_) return;
  opened_ = true;
  const auto openIt = [this] {
    speaker_ = openHostSpeaker();
    if (!speaker_) std::cerr << "quirk: no audio device could be opened; the machine runs silently\n";
  };
  if (opening_ == Opening::background) {
    thread_ = std::thread(openIt);
  } else {
    openIt();
  }
}

BackgroundSpeaker::~BackgroundSpeaker() {
  if (thread_.joinable()) thread_.join();
}

Speaker* BackgroundSpeaker::ready() {
  open();
  if (thread_.joinable()) thread_.join();
  return speaker_.get();
}

void BackgroundSpeaker::start(int frequencyHz) {
  toneHz_ = frequencyHz;
  if (Speaker* speaker = ready(); speaker != nullptr && soundOn_) speaker->start(frequencyHz);
}

void BackgroundSpeaker::stop() {
  toneHz_ = 0;
  if (Speaker* speaker = ready(); speaker != nullptr && soundOn_) speaker->stop();
}

bool BackgroundSpeaker::toggleSound() {
  soundOn_ = !soundOn_;
  Speaker* speaker = ready();
  if (speaker != nullptr && toneHz_ != 0) {
    if (soundOn_) {
      speaker->start(toneHz_);
    } else {
      speaker->stop();
    }
  }
  return soundOn_;
}

}  // namespace quirk
