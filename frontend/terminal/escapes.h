#pragma once

#include <cstdint>
#include <string>

namespace quirk {

// How the terminal takes colours: 24-bit, its 16 named colours, or those 16 on only the
// 8 dark backgrounds (the Linux console shows 100..107 as 40..47).
enum class ColorDepth { trueColor, sixteen, sixteenDarkBackgrounds };

// The terminal's standard colour (0..7 normal, 8..15 bright, in ANSI order) that shows a
// PC colour: the PC numbers blue 1 and red 4 the other way round from ANSI, and brown 6
// is ANSI's yellow.
int ansiColor(int pcColor);

// The colours the terminal currently draws with, in the depth's own numbers (PC colours
// for 24-bit, ANSI numbers otherwise); -1 where unknown.
struct Pen {
  int fg = -1;
  int bg = -1;
};

// Appends the SGR that switches the pen to the PC colours, naming only what changes.
// Without bright backgrounds a background 8..15 shows as its dark twin, and a text that
// would then be the colour of its background takes its own twin.
void appendColors(std::string& out, Pen& pen, int fg, int bg, ColorDepth depth);

// CUP, 1-based.
void appendMoveTo(std::string& out, int row, int column);

namespace escape {
inline constexpr const char* kReset = "\x1b[0m";
inline constexpr const char* kClearScreen = "\x1b[2J";
inline constexpr const char* kHideCursor = "\x1b[?25l";
inline constexpr const char* kShowCursor = "\x1b[?25h";
inline constexpr const char* kDoubleWidthLine = "\x1b#6";
inline constexpr const char* kSingleWidthLine = "\x1b#5";
inline constexpr const char* kAutoWrapOff = "\x1b[?7l";
inline constexpr const char* kAutoWrapOn = "\x1b[?7h";
inline constexpr const char* kPrimaryDeviceAttributes = "\x1b[c";
inline constexpr const char* kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";
}  // namespace escape

}  // namespace quirk
