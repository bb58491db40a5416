#include "machine/shownscreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace quirk {
namespace {

struct ChangeCase {
  const char* name;
  std::function<void(Screen&)> before;  // what the front end has already shown
  std::function<void(Screen&)> change;
  std::function<bool(int y, int band)> redrawn;  // the bands that must be drawn again
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

void egaPattern(Screen& screen) {
  screen.setMode(kEgaMode);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) screen.setPixel(x, y, (x / 3 + y) % 8);  // no white, which the changes draw in
  }
}

void textPattern(Screen& screen) {
  screen.clear(7, 1);
  screen.locate(1, 1);
  for (int i = 0; i < 300; ++i) screen.putText("ab", i % 16, (i / 16) % 8);  // rows 1 to 15
}

const ChangeCase kChanges[] = {
    {"nothing", egaPattern, [](Screen&) {}, [](int, int) { return false; }},
    {"one pixel", egaPattern, [](Screen& s) { s.setPixel(17, 5, 12); },
     [](int y, int band) { return y == 5 && band == 2; }},
    // A rectangle outline, as the splash draws one a tick: its top row whole, then a
    // band at each side.
    {"an outline", egaPattern,
     [](Screen& s) {
       for (int x = 4; x <= 315; ++x) s.setPixel(x, 4, 15), s.setPixel(x, 195, 15);
       for (int y = 4; y <= 195; ++y) s.setPixel(4, y, 15), s.setPixel(315, y, 15);
     },
     [](int y, int band) { return y == 4 || y == 195 ? true : y > 4 && y < 195 && (band == 0 || band == 39); }},
    {"a pixel set to its own colour", egaPattern, [](Screen& s) { s.setPixel(9, 9, s.pixel(9, 9)); },
     [](int, int) { return false; }},
    {"the CGA background", [](Screen& s) { s.setMode(kCgaMode); }, [](Screen& s) { s.setCgaBackground(1); },
     [](int, int) { return true; }},
    {"a mode change", egaPattern, [](Screen& s) { s.setMode(kCgaMode); }, [](int, int) { return true; }},
    {"one cell of text", textPattern,
     [](Screen& s) {
       s.locate(3, 10);
       s.putText("Z", 14, 4);
     },
     [](int y, int band) { return y / 8 == 2 && band == 9; }},
    {"a cell's colour alone", textPattern,
     [](Screen& s) {
       const Cell was = s.cell(25, 40);
       s.locate(25, 40);
       s.putText(std::string(1, static_cast<char>(was.ch)), was.fg, (was.bg + 1) % 8);
     },
     [](int y, int band) { return y / 8 == 24 && band == 39; }},
    // Rows 1 to 15 hold text, each unlike the next; the new row 25 has another background.
    {"text scrolled", textPattern,
     [](Screen& s) {
       s.locate(25, 1);
       s.newLine(7, 0);
     },
     [](int y, int) { return y / 8 < 15 || y / 8 == 24; }},
};

class ShownScreenChanges : public ::testing::TestWithParam<ChangeCase> {};

// What is drawn again is exactly what changed, and the frame ends up as a whole render.
TEST_P(ShownScreenChanges, DrawsAgainOnlyWhatChanged) {
  const ChangeCase& c = GetParam();
  Screen screen;
  c.before(screen);
  ShownScreen shown;
  auto frame = std::make_unique<ColorFrame>();
  Bands first{};
  shown.update(screen, *frame, first);
  for (BandMask mask : first) ASSERT_EQ(mask, kAllBands) << "the first update draws it all";

  c.change(screen);
  Bands changed{};
  shown.update(screen, *frame, changed);
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int band = 0; band < kBands; ++band) {
      const bool marked = (changed[y] >> band & 1) != 0;
      if (marked != c.redrawn(y, band) && ++wrong <= 3) ADD_FAILURE() << "band " << band << " of row " << y;
    }
  }
  EXPECT_EQ(wrong, 0);
  auto shownAsRgb = std::make_unique<Frame>();
  toRgb(*frame, *shownAsRgb);
  auto whole = std::make_unique<Frame>();
  screen.render(*whole);
  EXPECT_TRUE(*shownAsRgb == *whole);
}

INSTANTIATE_TEST_SUITE_P(Screen, ShownScreenChanges, ::testing::ValuesIn(kChanges));

TEST(ShownScreen, ForgetDrawsEverythingAgain) {
  Screen screen;
  egaPattern(screen);
  ShownScreen shown;
  auto frame = std::make_unique<ColorFrame>();
  Bands changed{};
  shown.update(screen, *frame, changed);
  shown.forget();
  changed = {};
  shown.update(screen, *frame, changed);
  for (BandMask mask : changed) EXPECT_EQ(mask, kAllBands);
}

}  // namespace
}  // namespace quirk
