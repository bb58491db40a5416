#include "app/userfiles.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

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
  return home.empty() ? home : home / fallback;
}

}  // namespace

Environment hostEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::filesystem::path homeFolder(const Environment& env) {
  if (const auto home = absoluteFrom(env, "HOME")) return *home;
  // Without $HOME, the account's own.
  if (const passwd* account = ::getpwuid(::getuid());
      account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/') {
    return account->pw_dir;
  }
  return {};
}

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

std::optional<SettingsFile> readSettingsFile(const std::filesystem::path& path, const std::filesystem::path& home) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  const std::string cannot = "cannot read the settings file " + path.string() + ": ";
  if (std::filesystem::is_directory(path, ec)) throw OptionError(cannot + "it is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OptionError(cannot + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return SettingsFile{path, text.str(), home};
}

bool makeDiskFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return false;
  if (std::filesystem::exists(folder, ec)) throw std::runtime_error("'" + folder.string() + "' is not a folder");
  if (!std::filesystem::create_directories(folder, ec) && ec) {
    throw std::runtime_error("cannot make the folder '" + folder.string() + "': " + ec.message());
  }
  return true;
}

}  // namespace quirk
