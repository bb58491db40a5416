#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"
#include "frontend/modules.h"

namespace quirk {

// How the window was left at the last power-off, so the next window starts the same. The
// file is quirk's own, in lines like quirk.conf's:
//
//   size = 960x720
//   fullscreen = off
//
// One that is damaged or odd (a size no window of ours has, a line that is no
// name = value) counts as none; names it does not know are passed over.
std::optional<WindowState> parseWindowState(std::string_view text);
std::string windowStateText(const WindowState& state);

// The state as it is kept: a side the reader would refuse (a window a client shrank to
// 1x1) brought into the range of a window of ours.
WindowState keptWindowState(const WindowState& state);

// None when the file is missing, unfit (see readUserFile), damaged or odd.
std::optional<WindowState> readWindowState(const std::filesystem::path& path);
// The whole file at once (a new file renamed over the old), the folder made when
// missing, the state as kept. Throws std::runtime_error saying why it could not.
void writeWindowState(const std::filesystem::path& path, const WindowState& state);

// Where the window starts: --scale and --fullscreen, from the command line or the
// settings file, before the remembered state, and that before the largest whole scale
// that fits. A scale asked for is a window of that size, so it starts out of full screen
// unless --fullscreen is said too.
void startWindowFrom(WindowOptions& window, const Options& options, const std::optional<WindowState>& remembered);

}  // namespace quirk
