#pragma once

#include <memory>
#include <string>

#include "machine/frontend.h"
#include "machine/tonelog.h"

namespace quirk {

// The window front end and the audio recorder are loadable modules, so that a start in
// the terminal or headless does not load SDL and the codecs behind libsndfile: with them
// linked in, loading the libraries alone took longer than dialog takes to draw its menu.

// What the window module offers.
struct WindowModule {
  std::unique_ptr<FrontEnd> (*makeWindowFrontEnd)() = nullptr;
  std::unique_ptr<Speaker> (*makeSdlSpeaker)() = nullptr;
};

class PictureDrawer;

// What the terminal's pictures module offers: libchafa's renderer. Loading chafa builds
// its symbol tables, so it waits for the first picture rather than delaying the first
// screen.
struct PictureModule {
  std::unique_ptr<PictureDrawer> (*makePictureDrawer)() = nullptr;
};

// What the audio file module offers.
struct AudioFileModule {
  void (*writeWav)(const std::string& path, const ToneLog& log) = nullptr;
};

// The names each module exports its table under.
inline constexpr const char* kWindowModuleSymbol = "quirkWindowModule";
inline constexpr const char* kAudioFileModuleSymbol = "quirkAudioFileModule";
inline constexpr const char* kPictureModuleSymbol = "quirkPictureModule";

}  // namespace quirk
