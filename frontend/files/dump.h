#pragma once

#include <string>

#include "machine/screen.h"

namespace quirk {

// The screen as --screen-dump writes it: "mode N", then in text mode 25 rows of 40
// characters (code page 437 as Unicode), "--" and 25 rows of 80 hex digits (foreground,
// background); in graphics modes 200 rows of 320 hex digits, one colour number a pixel.
std::string screenDump(const Screen& screen);

// The dump above as a file; throws std::runtime_error saying what failed.
void writeScreenDump(const std::string& path, const Screen& screen);

// The screen as a 320x200 PNG; throws std::runtime_error.
void writeScreenshot(const std::string& path, const Screen& screen);

}  // namespace quirk
