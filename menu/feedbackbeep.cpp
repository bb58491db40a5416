#include "menu/feedbackbeep.h"

#include <cmath>

#include "common/runtime.h"

namespace quirk {

void FeedbackBeep::operator()(float frequency, float duration) const {
  if (sound_ == 0) frequency = 32767;  // the frequency the speaker plays as silence
  rt_.playTone(static_cast<int>(std::nearbyint(frequency)), duration / 50.0);
}

}  // namespace quirk
