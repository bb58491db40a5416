#pragma once

#include <memory>

#include "machine/frontend.h"

namespace quirk {

// The PC speaker through ALSA's default device, which on a desktop leads to PipeWire or
// PulseAudio. Nothing but libasound is loaded, a fraction of SDL with the video
// libraries it brings. The device runs only while a tone sounds (and a little after),
// and is closed after a second without one, so a machine waiting at the menu keeps no
// sound server, and no thread, busy; the next tone opens it again. nullptr when no device
// opens.
std::unique_ptr<Speaker> makeAlsaSpeaker();

}  // namespace quirk
