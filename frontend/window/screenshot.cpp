/*
 * Finds the user's pictures folder and writes a frame there as a PNG under a name not yet taken.
 * picturesFolder() gathers candidates in order of preference and settles for the first that
 * exists. saveScreenshot() scales and encodes the whole picture before it touches the disk, and
 * either returns the path of a complete file or throws std::runtime_error for a file it cannot
 * create or write.
 */
#include "frontend/window/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "frontend/files/png.h"
#include "frontend/window/picture.h"
#include "machine/fileio.h"

namespace quirk {
namespace {

// With the error code, a path that cannot be examined counts as no folder instead of throwing.
bool isFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// XDG_PICTURES_DIR from a user-dirs.dirs file: a line XDG_PICTURES_DIR="$HOME/Pictures"
// or ="/an/absolute/path". The file is read, never run.
std::optional<std::filesystem::path> userDirsEntry(const std::filesystem::path& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::optional<std::filesystem::path> found;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    // The size check keeps the opening quote from passing for the closing one, which would make
    // the length below wrap around.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
      // With a home of /home/me, $HOME/Pictures becomes /home/me/Pictures.
      value.replace(0, 5, home);
    } else if (value.rfind('/', 0) != 0) {
      continue;
    }
    // No break here: the last usable line wins.
    found = value;
  }
  return found;
}

// Local time to the second, so two shots within a second share a stamp and saveScreenshot() has to
// number them.
std::string stamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32] = {};
  std::strftime(text, sizeof(text), "%Y-%m-%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::filesystem::path picturesFolder(const EnvLookup& env, const std::filesystem::path& fallback) {
  const char* homeValue = env("HOME");
  const std::string home = homeValue != nullptr ? homeValue : "";
  std::vector<std::filesystem::path> candidates;
  if (!home.empty()) {
    const char* config = env("XDG_CONFIG_HOME");
    const std::filesystem::path configHome =
        config != nullptr && *config == '/' ? std::filesystem::path(config) : std::filesystem::path(home) / ".config";
    // A pictures folder set to the home folder itself means "none" to xdg-user-dirs.
    if (auto entry = userDirsEntry(configHome / "user-dirs.dirs", home); entry && *entry != home) {
      candidates.push_back(*entry);
    }
  }
  // The environment comes second to the user-dirs file; a relative path or the home folder itself
  // is passed over here too.
  if (const char* value = env("XDG_PICTURES_DIR"); value != nullptr && *value == '/' && value != home) {
    candidates.emplace_back(value);
  }
  if (!home.empty()) candidates.push_back(std::filesystem::path(home) / "Pictures");
  for (const std::filesystem::path& candidate : candidates) {
    if (isFolder(candidate)) return candidate;
  }
  return fallback;
}

std::filesystem::path saveScreenshot(const Frame& frame, int scale, const std::filesystem::path& folder,
                                     std::chrono::system_clock::time_point when) {
  const std::vector<std::uint8_t> rgb = scaledPicture(frame, scale);
  const std::string png = encodePng(kShownWidth * scale, kShownHeight * scale, false, rgb.data());
  const std::string base = "quirk-" + stamp(when);
  // The first try has no number, later ones end in -2 to -99. Only a name already taken leads to
  // another try.
  for (int attempt = 1; attempt < 100; ++attempt) {
    std::filesystem::path path =
        folder / (base + (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ".png");
    // O_EXCL: made new or not at all, and never through a link, dangling or not.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw std::runtime_error("cannot write the screenshot " + path.string() + ": " + std::strerror(errno));
    }
    const bool written = writeAll(fd, png);
    // A failed write that left errno at 0 is reported as a full disk.
    int error = written ? 0 : (errno != 0 ? errno : ENOSPC);
    // Closing can be the first to report a failed write; an earlier error is kept over it.
    if (::close(fd) != 0 && error == 0) error = errno;
    // The incomplete file is removed before the error goes up.
    if (error != 0) {
      ::unlink(path.c_str());
      throw std::runtime_error("cannot write the screenshot " + path.string() + ": " + std::strerror(error));
    }
    return path;
  }
  throw std::runtime_error("cannot find a free name for the screenshot in " + folder.string());
}

}  // namespace quirk
