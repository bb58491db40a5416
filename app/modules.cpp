#include "app/modules.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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
// when the build was configured), so a moved tree still finds them, and nothing beside
// bin/quirk is ever loaded; the build tree has no such folder, and its modules sit
// beside quirk.
std::filesystem::path moduleFolder() {
  std::filesystem::path self = executableFolder();
  if (self.empty()) return self;  // never a module from the current folder
#ifdef QUIRK_MODULE_RELDIR
  std::error_code ec;
  std::filesystem::path installed = self / QUIRK_MODULE_RELDIR;
  if (std::filesystem::is_directory(installed, ec)) return installed;
#endif
  return self;
}

const void* loadTable(const char* file, const char* symbol, std::string& error, bool* absent = nullptr) {
  const std::filesystem::path folder = moduleFolder();
  const std::filesystem::path place = folder.empty() ? folder : folder / file;
  struct stat info {};
  if (place.empty() || ::lstat(place.c_str(), &info) != 0) {
    error = std::string("cannot find ") + file;
    if (absent != nullptr) *absent = true;
    return nullptr;
  }
  if (!soundModuleFile(place)) {
    error = moduleTrouble(file, "is damaged", "reinstall the package");
    return nullptr;
  }
  void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = loadTrouble(file, ::dlerror());
    return nullptr;
  }
  if (const void* table = ::dlsym(handle, symbol)) return table;
  error = moduleTrouble(file, std::string("has no ") + symbol, "reinstall the package");
  return nullptr;
}

// Reads exactly the bytes at the offset; false when the file has fewer.
bool readAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Whether [offset, offset + size) lies within a file of fileSize bytes, without overflow.
bool within(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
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

std::string moduleTrouble(std::string_view file, std::string_view trouble, std::string_view remedy) {
  return std::string(file) + " " + std::string(trouble) + " (" + std::string(remedy) + ")";
}

std::string loadTrouble(std::string_view file, const char* loaderError) {
  // The packages that bring the libraries the modules link, by Debian's names; a library
  // not here is named all the same.
  static constexpr std::pair<std::string_view, std::string_view> kPackages[] = {
      {"libSDL2-2.0.so.0", "libsdl2-2.0-0"}, {"libasound.so.2", "libasound2"},     {"libsndfile.so.1", "libsndfile1"},
      {"libchafa.so.0", "libchafa0"},        {"libglib-2.0.so.0", "libglib2.0-0"}, {"libX11.so.6", "libx11-6"},
  };
  const std::string_view why = loaderError != nullptr ? loaderError : "";
  // The loader says "libSDL2-2.0.so.0: cannot open shared object file: No such file or
  // directory" of a library the module needs that is not there.
  const std::size_t colon = why.find(": cannot open shared object file");
  const std::string_view library = why.substr(0, colon);
  if (colon == std::string_view::npos || library.empty() || library.find('/') != std::string_view::npos) {
    return why.empty() ? "cannot load " + std::string(file) : std::string(why);
  }
  std::string remedy = "install the package that brings it";
  for (const auto& [name, package] : kPackages) {
    if (name == library) remedy = "install " + std::string(package);
  }
  return moduleTrouble(file, "cannot be loaded: " + std::string(library) + " is missing", remedy);
}

bool soundModuleFile(const std::filesystem::path& path) {
  using Header = ElfW(Ehdr);
  using ProgramHeader = ElfW(Phdr);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool sound = false;
  Header header{};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && readAt(fd, &header, sizeof header, 0)) {
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    const unsigned char* id = header.e_ident;
    sound = id[EI_MAG0] == ELFMAG0 && id[EI_MAG1] == ELFMAG1 && id[EI_MAG2] == ELFMAG2 && id[EI_MAG3] == ELFMAG3 &&
            id[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) && header.e_type == ET_DYN &&
            header.e_phentsize == sizeof(ProgramHeader) && header.e_phnum > 0 &&
            within(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ProgramHeader), fileSize) &&
            // The section headers come last in a module as linked: a file cut short anywhere loses them.
            within(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize, fileSize);
    for (unsigned i = 0; sound && i < header.e_phnum; ++i) {
      ProgramHeader segment{};
      sound = readAt(fd, &segment, sizeof segment, header.e_phoff + std::uint64_t{i} * sizeof segment) &&
              within(segment.p_offset, segment.p_filesz, fileSize);
    }
  }
  ::close(fd);
  return sound;
}

const WindowModule* loadWindowModule(std::string& error, bool* absent) {
  return static_cast<const WindowModule*>(loadTable("quirk-window.so", kWindowModuleSymbol, error, absent));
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
  const std::filesystem::path folder = moduleFolder();
  if (folder.empty()) return;
  // The handle of the load made earlier: asking for it counts once more, so twice down.
  void* handle = ::dlopen((folder / "quirk-pictures.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle == nullptr) return;
  ::dlclose(handle);
  ::dlclose(handle);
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
