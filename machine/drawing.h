#pragma once

#include <string_view>

#include "machine/screen.h"

namespace quirk {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Where strokes start and the colour they draw in: the last plotted point and colour.
struct StrokePen {
  Point at{kWidth / 2, kHeight / 2};
  int color = 3;
};

// Outline or filled rectangle, both corners included, in either corner order.
void drawBox(Screen& screen, Point a, Point b, int color, bool filled);

// A circle of the given radius in pixels about the centre.
void drawCircle(Screen& screen, Point centre, int radius, int color);

// Paints from the point to every pixel reachable through its four side neighbours
// without crossing the border colour. Works from an explicit stack, so any area fits.
void floodFill(Screen& screen, Point from, int paint, int border);

// Draws a stroke string from the pen's point in the pen's colour: the direction
// commands u d l r e f g h with an optional count, and the prefixes b (move only) and
// n (draw, then return). A malformed string throws FatalError naming what is wrong.
void drawStrokes(Screen& screen, StrokePen& pen, std::string_view commands);

}  // namespace quirk
