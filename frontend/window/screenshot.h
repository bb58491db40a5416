#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "machine/screen.h"

namespace quirk {

// Looks up an environment variable; nullptr when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// Where screenshots go: the user's pictures folder as xdg-user-dirs names it
// (XDG_PICTURES_DIR in $XDG_CONFIG_HOME/user-dirs.dirs, or in the environment), else
// ~/Pictures, else `fallback` (the home folder, where a user looks); the first of them
// that is a folder.
std::filesystem::path picturesFolder(const EnvLookup& env, const std::filesystem::path& fallback);

// Writes the frame as the window shows it at `scale` x 320x240 into the folder, as
// quirk-YYYY-MM-DD-HHMMSS.png, or with -2, -3, ... when that name is taken by anything
// (a file, a folder, a link, a dangling one included). The file is made new, so nothing
// is replaced and nothing is written through a link. The path written; throws
// std::runtime_error.
std::filesystem::path saveScreenshot(const Frame& frame, int scale, const std::filesystem::path& folder,
                                     std::chrono::system_clock::time_point when);

}  // namespace quirk
