#pragma once

#include <string>

#include "machine/tonelog.h"

namespace quirk {

// What the speaker played as a mono 44100 Hz 16-bit WAV file, from power-on to
// log.endTicks on the machine's clock: each tone at its place, silence between.
// Throws std::runtime_error.
void writeWav(const std::string& path, const ToneLog& log);

}  // namespace quirk
