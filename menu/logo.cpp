#include "menu/logo.h"

#include <array>

#include "common/runtime.h"

namespace quirk {
namespace {

constexpr LogoStep anchor(int x, int y) { return {LogoStepKind::anchor, x, y, {}, LogoColor::c0}; }
constexpr LogoStep strokes(std::string_view commands) { return {LogoStepKind::strokes, 0, 0, commands, LogoColor::c0}; }
constexpr LogoStep fill(int x, int y, LogoColor paint) { return {LogoStepKind::fill, x, y, {}, paint}; }
constexpr LogoStep solidFill(int x, int y) { return {LogoStepKind::solidFill, x, y, {}, LogoColor::c0}; }
constexpr LogoStep baseX(int x) { return {LogoStepKind::setBaseX, x, 0, {}, LogoColor::c0}; }
constexpr LogoStep baseY(int y) { return {LogoStepKind::setBaseY, 0, y, {}, LogoColor::c0}; }
constexpr LogoStep moveBaseX(int dx) { return {LogoStepKind::moveBaseX, dx, 0, {}, LogoColor::c0}; }

// Every shape is closed by its c0 outline before it is filled; a diagonal run closes an
// outline because fills spread only to the four side neighbours. Shadows fall 4 pixels
// down and to the left: their outlines leave the shape with g4 at its upper-left corners
// and come back to it where the shifted outline meets the shape again.
// clang-format off
constexpr auto kLogoSteps = std::to_array<LogoStep>({
    // The emblem: a rocket on an octagonal badge, from the base (42, 55).
    baseX(42), baseY(55),
    anchor(12, 2), strokes("r32f12d32g12l32h12u32e12"),
    anchor(28, 8), strokes("g2d1g1d2g1d2g1d3g1d8g6d8e6d4r12u4f6u8h6u8h1u3h1u2h1u2h1u1h2"),
    anchor(27, 24), strokes("r2f2d2g2l2h2u2e2"), solidFill(28, 27),  // porthole
    anchor(25, 42), strokes("d3r6u3"), solidFill(28, 43),              // nozzle
    anchor(25, 45), strokes("g2d2f5e5u2h2"), fill(28, 48, LogoColor::c7),  // flame
    fill(28, 36, LogoColor::c6),  // the rocket
    anchor(9, 16), strokes("nu2nd2nl2nr2"),  // stars
    anchor(47, 14), strokes("nu2nd2nl2nr2"),
    anchor(8, 40), strokes("nu2nd2nl2nr2"),
    anchor(49, 38), strokes("nu2nd2nl2nr2"),
    fill(6, 28, LogoColor::c7),  // the sky about it
    anchor(0, 14), strokes("g4d32f12r32e4"), solidFill(-2, 30),

    // The lettering: a tall Q, then the small capitals UIRK on the same baseline.
    baseX(112), baseY(56),  // Q, its hole, then the shadows of the ring and the tail
    anchor(12, 2), strokes("r12f12d28g3f8g5h8g4l12h12u28e12"),
    anchor(16, 11), strokes("r4f7d20g7l4h7u20e7"), solidFill(18, 28),
    fill(4, 28, LogoColor::c1),
    anchor(0, 14), strokes("g4d28f12r12e4f8e4"), solidFill(-2, 30), solidFill(30, 58),

    baseY(80), moveBaseX(50),  // U
    anchor(0, 2), strokes("r7d18f2r4e2u18r7d22g6l10h6u22"),
    fill(3, 15, LogoColor::c2),
    anchor(0, 2), strokes("g4d22f6r10e4"), solidFill(-2, 16),
    anchor(15, 2), strokes("g4d16"), solidFill(13, 12),

    moveBaseX(32),  // I
    anchor(0, 2), strokes("r7d28l7u28"),
    fill(3, 15, LogoColor::c2),
    anchor(0, 2), strokes("g4d28r7e4"), solidFill(-2, 16),

    moveBaseX(17),  // R
    anchor(0, 2), strokes("r14f6d4g5f11d2l6h13d13l7u28"),
    anchor(7, 8), strokes("r5f1d2g1l5u4"), solidFill(10, 10),
    fill(3, 20, LogoColor::c2),
    anchor(0, 2), strokes("g4d28r7e4"), solidFill(-2, 16),
    anchor(7, 25), strokes("f9r6e4"), solidFill(16, 30),

    moveBaseX(36),  // K
    anchor(0, 2), strokes("r7d9e9r8g12f12d4l4h13d13l7u28"),
    fill(3, 15, LogoColor::c2),
    anchor(0, 2), strokes("g4d28r7e4"), solidFill(-2, 16),
    anchor(7, 25), strokes("f9r4e4"), solidFill(16, 30),
});
// clang-format on

int colorOf(const SplashColors& colors, LogoColor role) {
  switch (role) {
    case LogoColor::c0:
      return colors.c0;
    case LogoColor::c1:
      return colors.c1;
    case LogoColor::c2:
      return colors.c2;
    case LogoColor::c3:
      return colors.c3;
    case LogoColor::c4:
      return colors.c4;
    case LogoColor::c5:
      return colors.c5;
    case LogoColor::c6:
      return colors.c6;
    case LogoColor::c7:
      return colors.c7;
  }
  return colors.c0;
}

}  // namespace

LogoSteps logoSteps() { return kLogoSteps; }

void drawLogo(Runtime& rt, const SplashColors& colors, LogoSteps steps) {
  Point base;
  for (const LogoStep& step : steps) {
    switch (step.kind) {
      case LogoStepKind::anchor:
        rt.plotPoint(base.x + step.x, base.y + step.y, colors.c0);
        break;
      case LogoStepKind::strokes:
        rt.drawStrokes(step.strokes);
        break;
      case LogoStepKind::fill:
        rt.floodFill(base.x + step.x, base.y + step.y, colorOf(colors, step.paint), colors.c0);
        break;
      case LogoStepKind::solidFill:
        rt.floodFill(base.x + step.x, base.y + step.y, colors.c0);
        break;
      case LogoStepKind::setBaseX:
        base.x = step.x;
        break;
      case LogoStepKind::setBaseY:
        base.y = step.y;
        break;
      case LogoStepKind::moveBaseX:
        base.x += step.x;
        break;
    }
  }
}

}  // namespace quirk
