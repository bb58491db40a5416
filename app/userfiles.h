#pragma once

#include <cstddef>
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

// The largest file of the user's own that quirk reads: its settings and its window
// state are a few lines each.
inline constexpr std::size_t kUserFileMaxBytes = 64 * 1024;

// A file of the user's own (quirk.conf, the window state), read as the disk reads: a
// regular file, or a link to one; a device is not even opened, the opening never blocks
// (a FIFO), and no more than maxBytes are read. nullopt when there is none; throws
// std::runtime_error with the reason in a few words when one is there but unfit.
std::optional<std::string> readUserFile(const std::filesystem::path& path, std::size_t maxBytes = kUserFileMaxBytes);

// The settings file at the path; nullopt when there is none. Throws OptionError, one
// line naming the file, when one is there but cannot be read.
std::optional<SettingsFile> readSettingsFile(const std::filesystem::path& path, const std::filesystem::path& home);

// Makes the disk folder and its parents when it is missing. Returns whether it made it;
// throws std::runtime_error saying why when it cannot, or when the path is no folder.
bool makeDiskFolder(const std::filesystem::path& folder);

}  // namespace quirk
