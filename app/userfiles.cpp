/*
 * Works out where the user's files live, reads the small ones within limits and makes the disk
 * folder. Environment variables come in through a function, so the path code does not touch the
 * process environment itself. A path is built from a base folder taken from a variable or from
 * below the home folder; without either it stays empty, and readUserFile takes an empty path as no
 * file.
 */
#include "app/userfiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "machine/fileio.h"

namespace quirk {
namespace {

// An absolute path from the variable, else nothing.
std::optional<std::filesystem::path> absoluteFrom(const Environment& env, const std::string& name) {
  const std::optional<std::string> value = env(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

// $NAME, else the home folder with the fallback below it; empty without a home.
std::filesystem::path baseFolder(const Environment& env, const std::string& name, const char* fallback) {
  if (const auto base = absoluteFrom(env, name)) return *base;
  const std::filesystem::path home = homeFolder(env);
  // An empty home is passed on as it is: joined with ".config" it would become a relative path
  // under the current folder.
  return home.empty() ? home : home / fallback;
}

}  // namespace

Environment hostEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    // Null means not set; a variable set to nothing comes back as an empty string.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::filesystem::path homeFolder(const Environment& env) {
  if (const auto home = absoluteFrom(env, "HOME")) return *home;
  // Without $HOME, the account's own.
  if (const passwd* account = ::getpwuid(::getuid());
      account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/') {
    // getpwuid's record is static storage that a later call may overwrite; the returned path holds
    // its own copy.
    return account->pw_dir;
  }
  return {};
}

// With XDG_DATA_HOME=/data this is /data/quirk/disk; without it, .local/share/quirk/disk below the
// home folder.
std::filesystem::path defaultDiskFolder(const Environment& env) {
  const std::filesystem::path base = baseFolder(env, "XDG_DATA_HOME", ".local/share");
  return base.empty() ? base : base / "quirk" / "disk";
}

std::filesystem::path settingsFilePath(const Environment& env) {
  const std::filesystem::path base = baseFolder(env, "XDG_CONFIG_HOME", ".config");
  return base.empty() ? base : base / "quirk" / "quirk.conf";
}

std::filesystem::path windowStatePath(const Environment& env) {
  const std::filesystem::path base = baseFolder(env, "XDG_STATE_HOME", ".local/state");
  return base.empty() ? base : base / "quirk" / "window";
}

std::optional<std::string> readUserFile(const std::filesystem::path& path, std::size_t maxBytes) {
  if (path.empty()) return std::nullopt;
  const std::string tooLarge = "it is larger than " + std::to_string(maxBytes / 1024) + " KiB";
  auto kind = [](const struct stat& info) {
    return S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
  };
  struct stat info {};
  // stat follows links, so a link to a regular file passes and a dangling one counts as no file.
  // ENOTDIR means a parent in the path is not a folder, so nothing can be there either. Other
  // errors, such as a folder that may not be searched, are reported.
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw std::runtime_error(std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(kind(info));
  // A file of exactly maxBytes is still accepted.
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) throw std::runtime_error(tooLarge);
  // Even after the check above a FIFO may have taken the file's place; O_NONBLOCK keeps the open
  // from waiting for a writer.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) throw std::runtime_error(std::strerror(errno));
  // Looked at again once open: what was put in its place meanwhile counts, not what was there.
  if (::fstat(fd.get(), &info) != 0) throw std::runtime_error(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(kind(info));
  std::string bytes;
  // The size is not tested again after fstat; the limit given to readUpTo holds instead.
  switch (readUpTo(fd.get(), maxBytes, bytes)) {
    case ReadEnd::whole:
      return bytes;
    case ReadEnd::tooLarge:
      throw std::runtime_error(tooLarge);  // it grew while read
    case ReadEnd::failed:
      break;
  }
  // Reached only from a failed read. The reason is taken from errno, so no call that could change
  // it may come in between.
  throw std::runtime_error(std::strerror(errno));
}

std::optional<SettingsFile> readSettingsFile(const std::filesystem::path& path, const std::filesystem::path& home) {
  try {
    std::optional<std::string> text = readUserFile(path);
    if (!text) return std::nullopt;
    return SettingsFile{path, std::move(*text), home};
  } catch (const std::runtime_error& error) {
    // The short reasons from readUserFile name no file, so the path is added here.
    throw OptionError("cannot read the settings file " + path.string() + ": " + error.what());
  }
}

bool makeDiskFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  // With ec given, a failed lookup returns false instead of throwing and goes on to the steps
  // below.
  if (std::filesystem::is_directory(folder, ec)) return false;
  if (std::filesystem::exists(folder, ec)) throw std::runtime_error("'" + folder.string() + "' is not a folder");
  // create_directories also returns false when the folder is already there, for instance made by
  // another process since the check, so only ec tells a failure.
  if (!std::filesystem::create_directories(folder, ec) && ec) {
    throw std::runtime_error("cannot make the folder '" + folder.string() + "': " + ec.message());
  }
  return true;
}

}  // namespace quirk
