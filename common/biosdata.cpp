/*
 * Changes one bit of the keyboard flag byte with one peek and one poke.
 */
#include "common/biosdata.h"

#include "common/runtime.h"

namespace quirk {

void setCapsLock(Runtime& rt, bool on) {
  const int flags = rt.biosPeek(bios::kKeyboardFlags);
  rt.biosPoke(bios::kKeyboardFlags, on ? flags | bios::kCapsLockBit : flags & ~bios::kCapsLockBit);
}

}  // namespace quirk
