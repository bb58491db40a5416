#include "menu/feedbackbeep.h"

#include <cmath>

#include "common/runtime.h"

namespace quirk {

void FeedbackBeep::operator()(float frequencyHz, float lengthFiftiethTicks) const {
  if (sound_ == 0) frequencyHz = 32767;  // the frequency the speaker plays as silence
  rt_.playTone(static_cast<int>(std::nearbyint(frequencyHz)), lengthFiftiethTicks / kFiftiethsPerTick);
}

}  // namespace quirk
