#pragma once

#include <cstdint>
#include <memory>

#include "machine/frontend.h"

namespace quirk {

// The machine in an SDL window: the 320x200 screen at 4:3 with sharp pixels, and the
// host's keyboard. nullptr when no graphical display can be opened.
std::unique_ptr<FrontEnd> makeWindowFrontEnd();

// The PC speaker through SDL audio. nullptr, after one line on stderr saying the
// machine runs silently, when no audio device opens. Works beside any front end.
std::unique_ptr<Speaker> makeSdlSpeaker();

// The SDL id of the window a front end from makeWindowFrontEnd() shows, so tests can
// reach it through SDL; 0 for any other front end.
std::uint32_t sdlWindowId(const FrontEnd& frontEnd);

}  // namespace quirk
