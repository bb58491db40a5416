#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "machine/frontend.h"
#include "machine/tonelog.h"

namespace quirk {

// The window front end, the speaker and the audio recorder are loadable modules, so that
// a start in the terminal or headless does not load SDL, the sound libraries and the
// codecs behind libsndfile: with them linked in, loading the libraries alone took longer
// than dialog takes to draw its menu.

// A window's size in screen pixels.
struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// How a window was left: its last size out of full screen, and whether it was full screen.
struct WindowState {
  WindowSize size;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

// How the window starts and what its own keys reach.
struct WindowOptions {
  std::optional<int> scale;        // at most this whole multiple of 320x240; none: size, else the largest that fits
  std::optional<WindowSize> size;  // made to fit the desktop
  bool fullscreen = false;
  bool fill = false;  // the largest 4:3 size by nearest neighbour, not only whole scales
  // Told once, as the window closes, how it was left.
  std::function<void(const WindowState&)> closing;
  // Where a screenshot goes when the user has no pictures folder: the home folder.
  std::filesystem::path screenshotFallback;
  // The environment the pictures folder is found from; empty: the process's own.
  std::function<const char*(const char*)> environment;
  // How long a notice (where F12 put the picture) stays over the picture.
  std::chrono::milliseconds noticeTime{4000};
  // The process ends soon after the machine is off (quirk itself): at power-off the
  // window is only taken off the screen, and the rest left to the exit, so no call into
  // an X server that is going away can hold the exit up.
  bool endsWithProcess = false;
  // The mute key: turns the host's sound off or back on and says whether it is now on;
  // empty when there is no speaker to turn.
  std::function<bool()> toggleSound;
};

// What the window module offers.
struct WindowModule {
  std::unique_ptr<FrontEnd> (*makeWindowFrontEnd)(const WindowOptions& options) = nullptr;
  // The speaker through SDL audio; nullptr when no device opens.
  std::unique_ptr<Speaker> (*makeSdlSpeaker)() = nullptr;
};

// What the speaker module offers: the speaker through the host's sound library alone,
// without SDL; nullptr when no device opens.
struct SpeakerModule {
  std::unique_ptr<Speaker> (*makeSpeaker)() = nullptr;
};

class SymbolMatcher;

// What the terminal's pictures module offers: libchafa's symbol matcher. Loading
// libchafa builds its symbol tables, so it waits for the first picture drawn with block
// symbols rather than delaying the first screen.
struct PictureModule {
  std::unique_ptr<SymbolMatcher> (*makeSymbolMatcher)() = nullptr;
};

// What the audio file module offers.
struct AudioFileModule {
  void (*writeWav)(const std::string& path, const ToneLog& log) = nullptr;
};

// The names each module exports its table under.
inline constexpr const char* kWindowModuleSymbol = "quirkWindowModule";
inline constexpr const char* kSpeakerModuleSymbol = "quirkSpeakerModule";
inline constexpr const char* kAudioFileModuleSymbol = "quirkAudioFileModule";
inline constexpr const char* kPictureModuleSymbol = "quirkPictureModule";

}  // namespace quirk
