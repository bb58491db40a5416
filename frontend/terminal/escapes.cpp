/*
 * Builds the escape sequences that set colours and move the cursor, appending them to the caller's
 * string. appendColors() maps PC colours to what the depth can show, writes only those that differ
 * from the pen, then stores them in it. A pen thus belongs to one output and one depth, and must
 * go back to -1 when something else changes the terminal's colours.
 */
#include "frontend/terminal/escapes.h"

#include <array>
#include <charconv>

#include "machine/screen.h"

namespace quirk {

int ansiColor(int pcColor) {
  static constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
  // PC 12 (bright red) takes entry 4, which is 1, plus 8: ANSI 9.
  const int color = wrapColor(pcColor);
  return kAnsiOfPc[color % 8] + (color >= 8 ? 8 : 0);
}

namespace {

// A number in decimal, without a string of its own: a frame of pictures has thousands.
void appendNumber(std::string& out, int value) {
  // The longest int, -2147483648, has 11 characters, so to_chars always has room.
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void appendTrueColor(std::string& out, int base, int color) {
  const Rgb rgb = pcColor(color);
  appendNumber(out, base);
  out += ";2;";
  appendNumber(out, rgb.r);
  out += ';';
  appendNumber(out, rgb.g);
  out += ';';
  appendNumber(out, rgb.b);
}

void appendSixteen(std::string& out, bool foreground, int ansi) {
  // Bright colours have ranges of their own: ANSI 9 is 91 as text and 101 as background.
  const int base = foreground ? (ansi < 8 ? 30 : 90) : (ansi < 8 ? 40 : 100);
  appendNumber(out, base + ansi % 8);
}

}  // namespace

void appendColors(std::string& out, Pen& pen, int fg, int bg, ColorDepth depth) {
  int shownFg = wrapColor(fg);
  int shownBg = wrapColor(bg);
  if (depth != ColorDepth::trueColor) {
    shownFg = ansiColor(fg);
    shownBg = ansiColor(bg);
    if (depth == ColorDepth::sixteenDarkBackgrounds && shownBg >= 8) {
      shownBg -= 8;
      // Text meant to be invisible (the same colour as its background) stays so.
      if (wrapColor(fg) == wrapColor(bg)) {
        shownFg = shownBg;
      } else if (shownFg == shownBg) {
        // PC 4 on 12 is ANSI 1 on 9; the background drops to 1, so the text moves to 9 to stay
        // readable.
        shownFg += 8;
      }
    }
  }
  const bool fgChanges = pen.fg != shownFg;
  const bool bgChanges = pen.bg != shownBg;
  if (!fgChanges && !bgChanges) return;
  out += "\x1b[";
  if (fgChanges) {
    if (depth == ColorDepth::trueColor) {
      appendTrueColor(out, 38, shownFg);
    } else {
      appendSixteen(out, true, shownFg);
    }
  }
  if (bgChanges) {
    if (fgChanges) out += ';';
    if (depth == ColorDepth::trueColor) {
      appendTrueColor(out, 48, shownBg);
    } else {
      appendSixteen(out, false, shownBg);
    }
  }
  out += 'm';
  pen.fg = shownFg;
  pen.bg = shownBg;
}

void appendMoveTo(std::string& out, int row, int column) {
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
}

}  // namespace quirk
