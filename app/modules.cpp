#include "app/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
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
const void* loadTable(const char* file, const char* symbol, std::string& error) {
  const std::filesystem::path self = executableFolder();
  error = std::string("cannot find ") + file;
  if (self.empty()) return nullptr;  // never a module from the current folder
  std::vector<std::filesystem::path> places;
#ifdef QUIRK_MODULE_RELDIR
  places.push_back(self / QUIRK_MODULE_RELDIR / file);
#endif
  places.push_back(self / file);
  for (const std::filesystem::path& place : places) {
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

}  // namespace

const WindowModule* loadWindowModule(std::string& error) {
  return static_cast<const WindowModule*>(loadTable("quirk-window.so", kWindowModuleSymbol, error));
}

const AudioFileModule* loadAudioFileModule(std::string& error) {
  return static_cast<const AudioFileModule*>(loadTable("quirk-audiofile.so", kAudioFileModuleSymbol, error));
}

const PictureModule* loadPictureModule(std::string& error) {
  return static_cast<const PictureModule*>(loadTable("quirk-pictures.so", kPictureModuleSymbol, error));
}

void BackgroundSpeaker::open() {
  if (opened_) return;
  opened_ = true;
  opening_ = std::thread([this] {
    std::string error;
    if (const WindowModule* module = loadWindowModule(error)) {
      speaker_ = module->makeSdlSpeaker();
    } else {
      std::cerr << "quirk: no speaker (" << error << "); the machine runs silently\n";
    }
  });
}

BackgroundSpeaker::~BackgroundSpeaker() {
  if (opening_.joinable()) opening_.join();
}

Speaker* BackgroundSpeaker::ready() {
  open();
  if (opening_.joinable()) opening_.join();
  return speaker_.get();
}

void BackgroundSpeaker::start(int frequencyHz) {
  if (Speaker* speaker = ready()) speaker->start(frequencyHz);
}

void BackgroundSpeaker::stop() {
  if (Speaker* speaker = ready()) speaker->stop();
}

}  // namespace quirk
