#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quirk {

class Runtime;

// The splash's colour numbers, chosen once with its mode.
struct SplashColors {
  std::int16_t c0 = 0;  // logo outlines, strokes and solid shadow fills
  std::int16_t c1 = 0;  // tall letters
  std::int16_t c2 = 0;  // short letters
  std::int16_t c3 = 0;  // the logo panel
  std::int16_t c4 = 0;  // the panel's frame
  std::int16_t c5 = 0;  // the ring, and the heading on an EGA
  std::int16_t c6 = 0;  // the emblem's picture
  std::int16_t c7 = 0;  // the emblem's background
};

// Which of the SplashColors a fill paints with.
enum class LogoColor { c0, c1, c2, c3, c4, c5, c6, c7 };

enum class LogoStepKind {
  anchor,     // plot the point base + (x, y) in c0; strokes start there
  strokes,    // a stroke string from the current point
  fill,       // fill from base + (x, y) in `paint`, bounded by c0
  solidFill,  // fill from base + (x, y) in c0 up to c0: shadows and holes
  setBaseX,   // base x becomes x
  setBaseY,   // base y becomes y
  moveBaseX,  // base x moves by x
};

struct LogoStep {
  LogoStepKind kind = LogoStepKind::anchor;
  int x = 0;
  int y = 0;
  std::string_view strokes;
  LogoColor paint = LogoColor::c0;
};

using LogoSteps = std::span<const LogoStep>;

// The maker's emblem and lettering, in drawing order.
LogoSteps logoSteps();

// Carries out the steps on the panel, from the emblem's base point.
void drawLogo(Runtime& rt, const SplashColors& colors, LogoSteps steps = logoSteps());

}  // namespace quirk
