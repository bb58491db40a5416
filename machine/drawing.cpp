#include "machine/drawing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "machine/errors.h"

namespace quirk {
namespace {

// A colour number as the mode stores it, so a border given as 7 in mode 1 matches the 3
// that setPixel wrote for it.
int storedColor(const Screen& screen, int color) {
  const int count = screen.colorCount();
  return ((color % count) + count) % count;
}

void drawRow(Screen& screen, int y, int x1, int x2, int color) { screen.setRowPixels(y, x1, x2, color); }

void drawColumn(Screen& screen, int x, int y1, int y2, int color) { screen.setColumnPixels(x, y1, y2, color); }

// --- Stroke strings ----------------------------------------------------------------------

// Beyond this a count is a mistake in the string, not a line anyone means to draw.
constexpr int kMaxStrokeCount = 10000;
// Pen positions stay within 16-bit coordinates, as on the PC.
constexpr long long kMinCoordinate = -32768;
constexpr long long kMaxCoordinate = 32767;

struct Stroke {
  int dx = 0;  // unit step, -1, 0 or 1
  int dy = 0;
  int count = 1;
  bool draw = true;          // false after the prefix b
  bool returnAfter = false;  // the prefix n
};

[[noreturn]] void badStrokes(std::string_view commands, std::size_t position, const std::string& problem) {
  throw FatalError("Bad stroke string \"" + std::string(commands) + "\" at character " + std::to_string(position + 1) +
                   ": " + problem);
}

bool directionOf(char letter, int& dx, int& dy) {
  switch (letter) {
    case 'u':
      dx = 0;
      dy = -1;
      return true;
    case 'd':
      dx = 0;
      dy = 1;
      return true;
    case 'l':
      dx = -1;
      dy = 0;
      return true;
    case 'r':
      dx = 1;
      dy = 0;
      return true;
    case 'e':
      dx = 1;
      dy = -1;
      return true;
    case 'f':
      dx = 1;
      dy = 1;
      return true;
    case 'g':
      dx = -1;
      dy = 1;
      return true;
    case 'h':
      dx = -1;
      dy = -1;
      return true;
    default:
      return false;
  }
}

// The whole string is read before anything is drawn, so a malformed one draws nothing.
std::vector<Stroke> parseStrokes(std::string_view commands) {
  std::vector<Stroke> strokes;
  std::size_t i = 0;
  while (i < commands.size()) {
    Stroke stroke;
    const std::size_t start = i;
    while (i < commands.size() && (commands[i] == 'b' || commands[i] == 'n')) {
      if (commands[i] == 'b') stroke.draw = false;
      if (commands[i] == 'n') stroke.returnAfter = true;
      ++i;
    }
    if (i == commands.size()) badStrokes(commands, start, "a prefix with no command after it");
    if (!directionOf(commands[i], stroke.dx, stroke.dy)) {
      badStrokes(commands, i, std::string("unknown command '") + commands[i] + "'");
    }
    ++i;
    if (i < commands.size() && commands[i] >= '0' && commands[i] <= '9') {
      const std::size_t digits = i;
      long long count = 0;
      while (i < commands.size() && commands[i] >= '0' && commands[i] <= '9') {
        count = count * 10 + (commands[i] - '0');
        if (count > kMaxStrokeCount) {
          badStrokes(commands, digits, "count over " + std::to_string(kMaxStrokeCount));
        }
        ++i;
      }
      stroke.count = static_cast<int>(count);
    }
    strokes.push_back(stroke);
  }
  return strokes;
}

}  // namespace

void drawBox(Screen& screen, Point a, Point b, int color, bool filled) {
  const int left = std::min(a.x, b.x);
  const int right = std::max(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int bottom = std::max(a.y, b.y);
  if (filled) {
    // Clip first: a box far off the screen must not cost a loop over its whole area.
    const int y1 = std::max(top, 0);
    const int y2 = std::min(bottom, kHeight - 1);
    const int x1 = std::max(left, 0);
    const int x2 = std::min(right, kWidth - 1);
    for (int y = y1; y <= y2; ++y) drawRow(screen, y, x1, x2, color);
    return;
  }
  drawRow(screen, top, std::max(left, -1), std::min(right, kWidth), color);
  drawRow(screen, bottom, std::max(left, -1), std::min(right, kWidth), color);
  drawColumn(screen, left, std::max(top, -1), std::min(bottom, kHeight), color);
  drawColumn(screen, right, std::max(top, -1), std::min(bottom, kHeight), color);
}

void drawCircle(Screen& screen, Point centre, int radius, int color) {
  if (radius < 0) return;
  // Pixels of the 320x200 screen are 6/5 as tall as they are wide on a 4:3 monitor, so
  // the ring is radius pixels high and 6/5 of that wide, and looks round.
  const int ry = radius;
  const int rx = static_cast<int>(std::lround(radius * 6.0 / 5.0));
  if (rx == 0 || ry == 0) {
    drawRow(screen, centre.y, centre.x - rx, centre.x + rx, color);
    drawColumn(screen, centre.x, centre.y - ry, centre.y + ry, color);
    return;
  }
  auto plotFour = [&](int x, int y) {
    screen.setPixel(centre.x + x, centre.y + y, color);
    screen.setPixel(centre.x - x, centre.y + y, color);
    screen.setPixel(centre.x + x, centre.y - y, color);
    screen.setPixel(centre.x - x, centre.y - y, color);
  };
  // Midpoint ellipse, in integers scaled by 4 so the half-pixel tests stay exact.
  const long long a2 = static_cast<long long>(rx) * rx;
  const long long b2 = static_cast<long long>(ry) * ry;
  int x = 0;
  int y = ry;
  // Upper part, where the ring is flatter than 45 degrees: one pixel per column.
  while (b2 * x < a2 * y) {
    plotFour(x, y);
    ++x;
    // Is the midpoint (x, y - 1/2) outside the ellipse?
    const long long d = 4 * b2 * x * x + a2 * (2 * y - 1) * (2 * y - 1) - 4 * a2 * b2;
    if (d > 0) --y;
  }
  // Steep part: one pixel per row.
  while (y >= 0) {
    plotFour(x, y);
    --y;
    if (y < 0) break;
    // Is the midpoint (x + 1/2, y) inside the ellipse?
    const long long d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * y * y - 4 * a2 * b2;
    if (d < 0) ++x;
  }
}

void floodFill(Screen& screen, Point from, int paint, int border) {
  if (!screen.onScreen(from.x, from.y)) return;
  const int stop = storedColor(screen, border);
  std::vector<bool> seen(static_cast<std::size_t>(kWidth) * kHeight, false);
  std::vector<Point> pending{from};
  while (!pending.empty()) {
    const Point p = pending.back();
    pending.pop_back();
    if (!screen.onScreen(p.x, p.y)) continue;
    const std::size_t index = static_cast<std::size_t>(p.y) * kWidth + p.x;
    if (seen[index] || screen.pixel(p.x, p.y) == stop) continue;
    seen[index] = true;
    screen.setPixel(p.x, p.y, paint);
    pending.push_back({p.x + 1, p.y});
    pending.push_back({p.x - 1, p.y});
    pending.push_back({p.x, p.y + 1});
    pending.push_back({p.x, p.y - 1});
  }
}

void drawStrokes(Screen& screen, StrokePen& pen, std::string_view commands) {
  for (const Stroke& stroke : parseStrokes(commands)) {
    const long long endX = static_cast<long long>(pen.at.x) + static_cast<long long>(stroke.dx) * stroke.count;
    const long long endY = static_cast<long long>(pen.at.y) + static_cast<long long>(stroke.dy) * stroke.count;
    if (endX < kMinCoordinate || endX > kMaxCoordinate || endY < kMinCoordinate || endY > kMaxCoordinate) {
      throw FatalError("Bad stroke string \"" + std::string(commands) + "\": the pen leaves the drawing area");
    }
    const Point start = pen.at;
    if (stroke.draw) {
      // Every direction is a row, a column or a 45-degree diagonal: one pixel per step.
      for (int i = 0; i <= stroke.count; ++i) {
        screen.setPixel(start.x + stroke.dx * i, start.y + stroke.dy * i, pen.color);
      }
    }
    pen.at = stroke.returnAfter ? start : Point{static_cast<int>(endX), static_cast<int>(endY)};
  }
}

}  // namespace quirk
