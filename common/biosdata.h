#pragma once

#include "machine/biosoffsets.h"

namespace quirk {

class Runtime;

// Caps Lock on or off through the keyboard flag byte, as both programs switch it: the
// byte read, bit 6 set (OR 40h) or cleared (AND BFh), the byte written back, so the
// other bits keep their values.
void setCapsLock(Runtime& rt, bool on);

}  // namespace quirk
