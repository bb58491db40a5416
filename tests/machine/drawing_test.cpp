/*
 * Checks boxes, circles, flood fills and stroke strings by drawing on an in-memory screen and
 * reading its pixels back. The shared fixture gives each test a new screen in kEgaMode, and two
 * helpers work as a pair: areaIs proves that the wanted pixels are lit, countColor that no others
 * are. Where several shapes share a screen, separate colours keep their counts apart. Flood fill
 * also serves as a probe for the circles, since paint that stays inside a ring shows that it has
 * no gap; as this changes the pixels, it runs after the ring has been measured.
 */
#include "machine/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "machine/errors.h"

namespace quirk {
namespace {

// Screens are 64 KB of pixels: keep them off the test's stack.
class Drawing : public ::testing::Test {
 protected:
  // Runs after the members below are initialised, so the reference already has a screen behind it.
  Drawing() { screen.setMode(kEgaMode); }

  // Scans the whole screen, so a count equal to a shape's exact size rules out stray pixels
  // anywhere. On a blank screen colour 0 counts the background.
  int countColor(int color) const {
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) count += screen.pixel(x, y) == color ? 1 : 0;
    }
    return count;
  }

  // Every pixel of the rectangle, both corners included, has the colour.
  ::testing::AssertionResult areaIs(int x1, int y1, int x2, int y2, int color) const {
    // An empty range, with x1 > x2 or y1 > y2, passes without looking at a pixel, so callers give
    // the corners in rising order.
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        if (screen.pixel(x, y) != color) {
          // The cast makes the colour print as a number even if the pixel type is a character
          // type.
          return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << int(screen.pixel(x, y));
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Strokes from the point in colour 15.
  StrokePen strokes(Point from, const std::string& commands) {
    // Returned by value, so that a test can check where the pen stopped or carry on drawing with
    // it.
    StrokePen pen{from, 15};
    drawStrokes(screen, pen, commands);
    return pen;
  }

  // Must stay declared before the reference: members are initialised in declaration order, and the
  // reference binds to what this pointer holds.
  std::unique_ptr<Screen> store = std::make_unique<Screen>();
  Screen& screen = *store;
};

// --- Boxes ---------------------------------------------------------------------------

struct Corners {
  const char* name;
  Point a;
  Point b;
};

// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of the
// type.
void PrintTo(const Corners& c, std::ostream* out) { *out << c.name; }

class BoxCorners : public Drawing, public ::testing::WithParamInterface<Corners> {};

TEST_P(BoxCorners, OutlineIsTheFourSidesWithCorners) {
  drawBox(screen, GetParam().a, GetParam().b, 14, false);
  EXPECT_TRUE(areaIs(10, 20, 50, 20, 14));
  EXPECT_TRUE(areaIs(10, 60, 50, 60, 14));
  EXPECT_TRUE(areaIs(10, 20, 10, 60, 14));
  EXPECT_TRUE(areaIs(50, 20, 50, 60, 14));
  EXPECT_TRUE(areaIs(11, 21, 49, 59, 0));
  // Top and bottom have 41 pixels each (x 10 to 50); the sides add 39 each (y 21 to 59), as their
  // corners are already counted: 160 in all.
  EXPECT_EQ(countColor(14), 2 * 41 + 2 * 39);
}

TEST_P(BoxCorners, FilledCoversEveryPixelWithCorners) {
  drawBox(screen, GetParam().a, GetParam().b, 9, true);
  EXPECT_TRUE(areaIs(10, 20, 50, 60, 9));
  EXPECT_EQ(countColor(9), 41 * 41);
}

// The cases are one rectangle given from each of its corners. In the last two one coordinate rises
// while the other falls, so swapping the points as a whole is not enough: x and y must be ordered
// separately.
INSTANTIATE_TEST_SUITE_P(Drawing, BoxCorners,
                         ::testing::Values(Corners{"topLeftFirst", {10, 20}, {50, 60}},
                                           Corners{"bottomRightFirst", {50, 60}, {10, 20}},
                                           Corners{"topRightFirst", {50, 20}, {10, 60}},
                                           Corners{"bottomLeftFirst", {10, 60}, {50, 20}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drawing, BoxesOfOnePixelAndOneLine) {
  drawBox(screen, {5, 5}, {5, 5}, 3, false);
  EXPECT_EQ(countColor(3), 1);
  // With both corners on row 9 the top and bottom sides coincide, leaving the 6 pixels from x 7 to
  // 12.
  drawBox(screen, {7, 9}, {12, 9}, 4, false);
  EXPECT_TRUE(areaIs(7, 9, 12, 9, 4));
  EXPECT_EQ(countColor(4), 6);
}

TEST_F(Drawing, BoxesAreClippedToTheScreen) {
  // The sides lie at x -5 and 324 and y -5 and 204, outside 320 by 200. Clamping the corners
  // instead of clipping the sides would draw a false frame along the screen's edge.
  drawBox(screen, {-5, -5}, {324, 204}, 2, false);
  EXPECT_EQ(countColor(2), 0);  // every side lies off the screen
  drawBox(screen, {-100000, 190}, {100000, 100000}, 5, true);
  EXPECT_TRUE(areaIs(0, 190, 319, 199, 5));
  EXPECT_EQ(countColor(5), 320 * 10);
  // The top (y -20) and the right side (x 400) are off the screen. The left side keeps y 0 to 10,
  // 11 pixels, and the bottom keeps x 300 to 319, 20 pixels with one shared: 11 + 19.
  drawBox(screen, {300, -20}, {400, 10}, 6, false);
  EXPECT_TRUE(areaIs(300, 0, 300, 10, 6));
  EXPECT_TRUE(areaIs(300, 10, 319, 10, 6));
  EXPECT_EQ(countColor(6), 11 + 19);
}

TEST_F(Drawing, ColoursAreReducedToTheMode) {
  screen.setMode(kCgaMode);
  // 14 is 1110 in binary; its low two bits give the 2 expected below.
  drawBox(screen, {0, 0}, {3, 3}, 14, true);
  EXPECT_TRUE(areaIs(0, 0, 3, 3, 2));
}

// --- Circles -----------------------------------------------------------------------------

// Fills from inside the ring with colour 1; the ring is closed when the paint does not
// reach the screen's corners.
bool ringIsClosed(Screen& screen, Point inside, int ringColor) {
  // Leaves its paint on the screen, so measure the ring first. The corners must be 0 beforehand
  // and the seed must not lie on the ring, or the answer is false even for a closed ring.
  floodFill(screen, inside, 1, ringColor);
  return screen.pixel(inside.x, inside.y) == 1 && screen.pixel(0, 0) == 0 && screen.pixel(kWidth - 1, kHeight - 1) == 0;
}

// Starts inside out, so that the first matching pixel sets all four edges. If none matches, left
// stays at kWidth and right at -1, which no drawn shape can give.
struct RingBounds {
  int left = kWidth;
  int right = -1;
  int top = kHeight;
  int bottom = -1;
};

RingBounds boundsOf(const Screen& screen, int color) {
  RingBounds b;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (screen.pixel(x, y) != color) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

class CircleRadius : public Drawing, public ::testing::WithParamInterface<int> {};

// Even the largest radius, 90, stays on the screen, spanning y 10 to 190 and about x 52 to 268, so
// clipping plays no part in these bounds.
TEST_P(CircleRadius, RingIsClosedSymmetricAndLooksRoundAt4To3) {
  const int radius = GetParam();
  const Point centre{160, 100};
  drawCircle(screen, centre, radius, 15);
  const RingBounds b = boundsOf(screen, 15);
  // Radius pixels up and down; 6/5 of that across, as the pixels are taller than wide.
  EXPECT_EQ(b.top, centre.y - radius);
  EXPECT_EQ(b.bottom, centre.y + radius);
  EXPECT_EQ(centre.x - b.left, b.right - centre.x);
  // Half a pixel of tolerance allows for rounding to whole pixels: radius 7 gives 8.4, so 8 passes
  // and 9 does not.
  EXPECT_NEAR(b.right - centre.x, radius * 1.2, 0.5);
  // Has to come before the fill below, which paints the centre. It also shows that even radius 1
  // leaves a hole to start from.
  EXPECT_EQ(screen.pixel(centre.x, centre.y), 0);
  EXPECT_TRUE(ringIsClosed(screen, centre, 15));
}

INSTANTIATE_TEST_SUITE_P(Drawing, CircleRadius, ::testing::Values(1, 2, 3, 7, 20, 90));

TEST_F(Drawing, RingAboutTheSplashCopyrightLetterEnclosesItsCell) {
  // The c of the rights line fills x 56-63, y 152-159; two blank cells follow it.
  drawCircle(screen, {58, 156}, 7, 15);
  // The letter is not drawn here; its cell is blank, so a ring pixel that cut into it would show
  // as a colour other than 0.
  EXPECT_TRUE(areaIs(56, 152, 63, 159, 0));
  // Radius 7 about (58,156) reaches from y 149 to 163 and, at 6/5 across, from about x 50 to 66.
  const RingBounds b = boundsOf(screen, 15);
  EXPECT_GT(b.left, 47);   // clear of the cell before the c
  EXPECT_LT(b.right, 80);  // the text goes on at x 80
  EXPECT_GT(b.top, 143);   // within rows 19 to 21
  EXPECT_LT(b.bottom, 168);
  EXPECT_TRUE(ringIsClosed(screen, {59, 155}, 15));
  // Paint on every pixel of the cell proves that the ring encloses all of it, not just the seed.
  EXPECT_TRUE(areaIs(56, 152, 63, 159, 1));
}

TEST_F(Drawing, CircleOfRadiusZeroIsItsCentreAndOffScreenPartsAreClipped) {
  drawCircle(screen, {10, 10}, 0, 7);
  EXPECT_EQ(countColor(7), 1);
  EXPECT_EQ(screen.pixel(10, 10), 7);
  // Only a quarter of this ring is on the screen; (0,30) is its lowest point there.
  drawCircle(screen, {0, 0}, 30, 8);
  // Lies wholly off the screen, so it must draw nothing and do no harm.
  drawCircle(screen, {-1000, 5000}, 10, 8);
  EXPECT_EQ(screen.pixel(0, 30), 8);
  EXPECT_GT(countColor(8), 0);
}

// --- Flood fill --------------------------------------------------------------------------

TEST_F(Drawing, FillStaysInsideAnOutlineClosedByDiagonals) {
  // A diamond of pure diagonals: an eight-way fill would leak through every step.
  StrokePen pen = strokes({100, 50}, "f30g30h30e30");
  // The strokes pass (130,80), (100,110) and (70,80) and end where they began, so the outline is
  // closed.
  EXPECT_EQ(pen.at, (Point{100, 50}));
  floodFill(screen, {100, 80}, 4, 15);
  for (int y = 51; y < 110; ++y) {
    // The distance from x 100 to the outline in this row. Row 51 gives 1, so only x 100 is inside;
    // row 80 gives 30, so x 71 to 129 are. One step beyond the outline must still be blank.
    const int half = 30 - std::abs(y - 80);
    for (int x = 100 - half + 1; x <= 100 + half - 1; ++x) ASSERT_EQ(screen.pixel(x, y), 4) << x << "," << y;
    ASSERT_EQ(screen.pixel(100 - half - 1, y), 0) << y;
    ASSERT_EQ(screen.pixel(100 + half + 1, y), 0) << y;
  }
  // Each stroke of 30 steps has 31 points, but the four corners are shared: 4 * 31 - 4.
  EXPECT_EQ(countColor(15), 120);
  // No fourth colour may appear, so these three counts must add up to the whole screen.
  EXPECT_EQ(countColor(0) + countColor(4) + countColor(15), kWidth * kHeight);
}

TEST_F(Drawing, FillCoversTheWholeScreenWithoutRunningOutOfStack) {
  floodFill(screen, {160, 100}, 9, 15);
  EXPECT_EQ(countColor(9), kWidth * kHeight);

  // A maze of one-pixel corridors: the longest path a fill can take.
  screen.clear(7, 0);
  // Walls stand in the odd columns, open at the bottom where x % 4 is 1 and at the top where it is
  // 3. The corridors so join into one snake: down column 0, up column 2, down column 4 and on.
  for (int x = 1; x < kWidth; x += 2) {
    drawBox(screen, {x, x % 4 == 1 ? 0 : 1}, {x, x % 4 == 1 ? kHeight - 2 : kHeight - 1}, 15, false);
  }
  floodFill(screen, {0, 0}, 9, 15);
  // The 160 walls have 199 pixels each, 31840 together, so 32160 of the 64000 pixels must be
  // painted.
  EXPECT_EQ(countColor(9), kWidth * kHeight - countColor(15));
}

TEST_F(Drawing, FillPaintsAreasAlreadyInThePaintColourAndSpreadsThroughThem) {
  drawBox(screen, {10, 10}, {40, 40}, 15, false);
  drawBox(screen, {11, 20}, {39, 22}, 4, true);  // a band of paint across the inside
  // The seed lies above this band. A fill that took paint-coloured pixels for finished ones would
  // stop at row 20 and leave rows 23 to 39 blank.
  floodFill(screen, {20, 15}, 4, 15);
  EXPECT_TRUE(areaIs(11, 11, 39, 39, 4));
  EXPECT_EQ(screen.pixel(9, 9), 0);
}

TEST_F(Drawing, SolidFillStopsAtItsOwnColour) {
  // The background must differ from the paint: on a blank screen the seed would already have
  // colour 0, which is the border here.
  drawBox(screen, {0, 0}, {319, 199}, 9, true);
  drawBox(screen, {10, 10}, {20, 20}, 0, false);
  floodFill(screen, {15, 15}, 0, 0);
  EXPECT_TRUE(areaIs(10, 10, 20, 20, 0));
  EXPECT_EQ(screen.pixel(9, 15), 9);
  EXPECT_EQ(screen.pixel(21, 15), 9);
}

TEST_F(Drawing, FillFromTheBorderOrOffTheScreenPaintsNothing) {
  drawBox(screen, {10, 10}, {20, 20}, 15, false);
  // Three seeds that must do nothing: one on the outline, one left of column 0 and one on row 200,
  // the first below the screen.
  floodFill(screen, {10, 15}, 4, 15);
  floodFill(screen, {-1, 15}, 4, 15);
  floodFill(screen, {15, 200}, 4, 15);
  EXPECT_EQ(countColor(4), 0);
}

TEST_F(Drawing, FillComparesTheBorderAsTheModeStoresIt) {
  // In mode 1 colour 7 is stored as 3: a border given as 7 must stop at it.
  screen.setMode(kCgaMode);
  drawBox(screen, {10, 10}, {20, 20}, 7, false);
  // Comparing the stored 3 with an unreduced 7 would never match, and the paint would run out to
  // (30,30).
  floodFill(screen, {15, 15}, 1, 7);
  EXPECT_TRUE(areaIs(11, 11, 19, 19, 1));
  EXPECT_EQ(screen.pixel(9, 15), 0);
  EXPECT_EQ(screen.pixel(30, 30), 0);
}

// --- Stroke strings -----------------------------------------------------------------------

struct StrokeCase {
  const char* commands;
  Point end;
  std::vector<Point> drawn;  // in order; exactly these pixels light up
};

void PrintTo(const StrokeCase& c, std::ostream* out) { *out << '"' << c.commands << '"'; }

class StrokeCommands : public Drawing, public ::testing::WithParamInterface<StrokeCase> {};

// Covers the prefixes too: b moves without drawing and n puts the pen back afterwards. In "br3d1"
// the pen jumps to (103,100) unseen, and d1 then lights that point and (103,101). A letter without
// a count moves one step, and a count of 0 lights just the starting point.
TEST_P(StrokeCommands, DrawFromThePenBothEndsIncludedAndMoveIt) {
  const StrokeCase& c = GetParam();
  const StrokePen pen = strokes({100, 100}, c.commands);
  EXPECT_EQ(pen.at, c.end);
  EXPECT_EQ(pen.color, 15);
  for (const Point p : c.drawn) EXPECT_EQ(screen.pixel(p.x, p.y), 15) << p.x << "," << p.y;
  std::vector<Point> distinct = c.drawn;
  // std::unique drops only neighbouring equals, so the points are sorted by row and column first.
  // A case may then list a point twice without spoiling the count.
  std::sort(distinct.begin(), distinct.end(), [](Point a, Point b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(countColor(15), static_cast<int>(distinct.size()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Drawing, StrokeCommands,
    ::testing::Values(StrokeCase{"u3", {100, 97}, {{100, 100}, {100, 99}, {100, 98}, {100, 97}}},
                      StrokeCase{"d2", {100, 102}, {{100, 100}, {100, 101}, {100, 102}}},
                      StrokeCase{"l2", {98, 100}, {{100, 100}, {99, 100}, {98, 100}}},
                      StrokeCase{"r2", {102, 100}, {{100, 100}, {101, 100}, {102, 100}}},
                      StrokeCase{"e2", {102, 98}, {{100, 100}, {101, 99}, {102, 98}}},
                      StrokeCase{"f2", {102, 102}, {{100, 100}, {101, 101}, {102, 102}}},
                      StrokeCase{"g2", {98, 102}, {{100, 100}, {99, 101}, {98, 102}}},
                      StrokeCase{"h2", {98, 98}, {{100, 100}, {99, 99}, {98, 98}}},
                      StrokeCase{"r", {101, 100}, {{100, 100}, {101, 100}}},
                      StrokeCase{"u0", {100, 100}, {{100, 100}}},
                      StrokeCase{"r10", {110, 100}, {{100, 100}, {101, 100}, {102, 100}, {103, 100}, {104, 100}, {105, 100},
                                                  {106, 100}, {107, 100}, {108, 100}, {109, 100}, {110, 100}}},
                      StrokeCase{"r2d1", {102, 101}, {{100, 100}, {101, 100}, {102, 100}, {102, 101}}},
                      StrokeCase{"br3d1", {103, 101}, {{103, 100}, {103, 101}}},
                      StrokeCase{"bf5", {105, 105}, {}},
                      StrokeCase{"nr2d1", {100, 101}, {{100, 100}, {101, 100}, {102, 100}, {100, 101}}},
                      StrokeCase{"nu1nd1nl1nr1", {100, 100}, {{100, 100}, {100, 99}, {100, 101}, {99, 100}, {101, 100}}},
                      StrokeCase{"bnr5d1", {100, 101}, {{100, 100}, {100, 101}}},
                      StrokeCase{"", {100, 100}, {}}),
    [](const auto& info) {
      // GoogleTest refuses an empty parameter name, so the empty string needs a name of its own.
      std::string name = info.param.commands;
      return name.empty() ? std::string("empty") : name;
    });
// clang-format on

TEST_F(Drawing, StrokesUseThePensColourReducedToTheMode) {
  screen.setMode(kCgaMode);
  StrokePen pen{{10, 10}, 6};
  drawStrokes(screen, pen, "r2");
  EXPECT_EQ(screen.pixel(12, 10), 2);
}

TEST_F(Drawing, StrokesOffTheScreenAreClippedPointByPoint) {
  // Out across the left edge and back: only the on-screen points are drawn, and the
  // pen keeps its place off the screen.
  StrokePen pen = strokes({2, 50}, "l10");
  // The pen really moves to x 2 - 10 = -8; stopping it at the edge would shift the strokes that
  // follow.
  EXPECT_EQ(pen.at, (Point{-8, 50}));
  // Two down and twelve right lead from (-8,50) to (4,52); the way down at x -8 is unseen, and
  // five points of the last stroke show.
  drawStrokes(screen, pen, "d2r12");
  EXPECT_TRUE(areaIs(0, 50, 2, 50, 15));
  EXPECT_TRUE(areaIs(0, 52, 4, 52, 15));
  EXPECT_EQ(countColor(15), 3 + 5);
  // 10000 is the largest count accepted. Only the starting point, the screen's last pixel, is
  // visible.
  pen = strokes({319, 199}, "f10000");
  EXPECT_EQ(pen.at, (Point{10319, 10199}));
  EXPECT_EQ(countColor(15), 3 + 5 + 1);
}

struct BadStrokes {
  const char* name;
  const char* commands;
  const char* says;  // part of the message
};

void PrintTo(const BadStrokes& c, std::ostream* out) { *out << '"' << c.commands << '"'; }

class MalformedStrokes : public Drawing, public ::testing::WithParamInterface<BadStrokes> {};

// The whole string must be checked before the first stroke: "r5x2" opens with a good command, yet
// no pixel may light and the pen may not move.
TEST_P(MalformedStrokes, ThrowFatalErrorAndDrawNothing) {
  StrokePen pen{{100, 100}, 15};
  try {
    drawStrokes(screen, pen, GetParam().commands);
    FAIL() << "no error for \"" << GetParam().commands << "\"";
  } catch (const FatalError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().says), std::string::npos) << error.what();
  }
  EXPECT_EQ(countColor(15), 0);
  EXPECT_EQ(pen.at, (Point{100, 100}));
}

// The 23-digit count is too big for any built-in integer, so the limit has to be applied while the
// digits are read, not after.
INSTANTIATE_TEST_SUITE_P(
    Drawing, MalformedStrokes,
    ::testing::Values(BadStrokes{"unknownLetter", "r5x2", "unknown command 'x'"},
                      BadStrokes{"upperCase", "R5", "unknown command 'R'"},
                      BadStrokes{"blank", "r5 d5", "unknown command ' '"},
                      BadStrokes{"countWithoutCommand", "5", "unknown command '5'"},
                      BadStrokes{"prefixAtTheEnd", "r5b", "prefix with no command"},
                      BadStrokes{"prefixesAtTheEnd", "bn", "prefix with no command"},
                      BadStrokes{"prefixBeforeALetterThatIsNoCommand", "nm3", "unknown command 'm'"},
                      BadStrokes{"countTooLarge", "u10001", "count over 10000"},
                      BadStrokes{"countFarTooLarge", "d99999999999999999999999", "count over 10000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each count is within the limit of 10000, but together they would take the pen to x 40000, so the
// position has a limit of its own.
TEST_F(Drawing, StrokesThatTakeThePenOutOfRangeThrowFatalError) {
  StrokePen pen{{0, 0}, 15};
  EXPECT_THROW(drawStrokes(screen, pen, "br10000br10000br10000br10000"), FatalError);
}

}  // namespace
}  // namespace quirk
