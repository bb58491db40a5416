#include "machine/drawing.h"

// Filled in with the graphics work; until then the graphics operations draw nothing.
namespace quirk {

void drawBox(Screen&, Point, Point, int, bool) {}
void drawCircle(Screen&, Point, int, int) {}
void floodFill(Screen&, Point, int, int) {}
void drawStrokes(Screen&, Pen&, std::string_view) {}

}  // namespace quirk
