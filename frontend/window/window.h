#pragma once

#include <cstdint>
#include <memory>

#include "frontend/modules.h"
#include "machine/frontend.h"

namespace quirk {

// The machine in an SDL window titled "Quirkomatics": the 320x200 screen at 4:3 with
// sharp pixels, and the host's keyboard. nullptr when no graphical display can be opened.
//
// Keys of the window's own, which the machine never sees: F11 and Alt+Enter switch full
// screen, F12 saves a screenshot, Ctrl+M turns the sound off and on, Ctrl+C powers off
// as closing the window does.
std::unique_ptr<FrontEnd> makeWindowFrontEnd(const WindowOptions& options);

// The PC speaker through SDL audio; nullptr when no audio device opens. Works beside
// any front end.
std::unique_ptr<Speaker> makeSdlSpeaker();

// The SDL id of the window a front end from makeWindowFrontEnd() shows, so tests can
// reach it through SDL; 0 for any other front end.
std::uint32_t sdlWindowId(const FrontEnd& frontEnd);

}  // namespace quirk
