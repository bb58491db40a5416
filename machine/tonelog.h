#pragma once

#include <vector>

namespace quirk {

// Everything the speaker played, on the machine's clock, for --audio-file.
struct ToneSegment {
  double startTicks = 0;
  double lengthTicks = 0;
  int frequencyHz = 0;  // 0: silent
};

struct ToneLog {
  std::vector<ToneSegment> segments;
  double endTicks = 0;  // power-off
};

}  // namespace quirk
