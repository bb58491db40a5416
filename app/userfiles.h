#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/options.h"

namespace quirk {

// A variable of the environment; nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment hostEnvironment();

// Where quirk keeps a user's own files, after the XDG base directory rules (a variable
// unset, empty or not an absolute path counts as not set). Empty when there is no home.
std::filesystem::path homeFolder(const Environment& env);
std::filesystem::path defaultDiskFolder(const Environment& env);  // $XDG_DATA_HOME/quirk/disk
std::filesystem::path settingsFilePath(const Environment& env);   // $XDG_CONFIG_HOME/quirk/quirk.conf
std::filesystem::path windowStatePath(const Environment& env);    // $XDG_STATE_HOME/quirk/window

// The settings file at the path; nullopt when there is none. Throws OptionError when one
// is there but cannot be read.
std::optional<SettingsFile> readSettingsFile(const std::filesystem::path& path, const std::filesystem::path& home);

// Makes the disk folder and its parents when it is missing. Returns whether it made it;
// throws std::runtime_error saying why when it cannot, or when the path is no folder.
bool makeDiskFolder(const std::filesystem::path& folder);

}  // namespace quirk
