#pragma once

#include <string>

#include "machine/clock.h"
#include "machine/tonelog.h"

namespace quirk {

// The longest recording: one hour of the machine's clock (65,520 ticks, 318 MB), well
// inside what a WAV file can hold. A longer run keeps its first hour.
constexpr double kWavMaxTicks = 3600 * kTicksPerSecond;

// What the speaker played as a mono 44100 Hz 16-bit WAV file, from power-on to
// log.endTicks on the machine's clock, or to maxTicks when that comes first: each tone
// at its place, silence between. Throws std::runtime_error.
void writeWav(const std::string& path, const ToneLog& log, double maxTicks = kWavMaxTicks);

}  // namespace quirk
