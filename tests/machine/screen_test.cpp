#include "machine/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/printers.h"

namespace quirk {
namespace {

std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) text += static_cast<char>(screen.cell(row, column).ch);
  return text;
}

struct PutCase {
  const char* name;
  int startColumn;
  int length;
  int wantRow;     // cursor after the text
  int wantColumn;  // 41: column 40 filled, no row opened
  int firstRow;    // where the text's first character went
};

void PrintTo(const PutCase& c, std::ostream* out) { *out << c.name; }

class PutTextRules : public ::testing::TestWithParam<PutCase> {};

TEST_P(PutTextRules, TextThatDoesNotFitStartsOnTheNextRow) {
  const PutCase& c = GetParam();
  Screen screen;
  screen.locate(3, c.startColumn);
  screen.putText(std::string(static_cast<std::size_t>(c.length), 'x'), 15, 0);
  EXPECT_EQ(screen.cursorRow(), c.wantRow);
  EXPECT_EQ(screen.cursorColumn(), c.wantColumn);
  const int firstColumn = c.firstRow == 3 ? c.startColumn : 1;
  EXPECT_EQ(screen.cell(c.firstRow, firstColumn).ch, 'x');
}

INSTANTIATE_TEST_SUITE_P(Screen, PutTextRules,
                         ::testing::Values(PutCase{"fits", 1, 10, 3, 11, 3},
                                           PutCase{"fillsTheRowExactly", 1, 40, 3, 41, 3},
                                           PutCase{"fillsTheRestExactly", 33, 8, 3, 41, 3},
                                           PutCase{"tooLongForTheRest", 33, 9, 4, 10, 4},
                                           PutCase{"longerThanARowFromColumnOne", 1, 45, 4, 6, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, LineBreakAfterAFullRowOpensOnlyOneRow) {
  Screen screen;
  screen.putText(std::string(40, '\xCD'), 12, 0);
  screen.newLine(12, 0);
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, LastCellOfRow25DoesNotScrollButALineBreakThereDoes) {
  Screen screen;
  screen.locate(1, 1);
  screen.putText("top", 7, 0);
  screen.locate(25, 1);
  screen.putText(std::string(40, '='), 7, 0);
  EXPECT_EQ(rowText(screen, 1).substr(0, 3), "top");
  EXPECT_EQ(rowText(screen, 25), std::string(40, '='));

  screen.newLine(7, 0);
  EXPECT_EQ(rowText(screen, 24), std::string(40, '='));
  EXPECT_EQ(rowText(screen, 25), std::string(40, ' '));
  EXPECT_EQ(screen.cursorRow(), 25);
}

TEST(Screen, ColoursOutsideTheRangeShowModulo16) {
  Screen screen;
  screen.putText("a", 20, -1);
  EXPECT_EQ(screen.cell(1, 1).fg, 4);
  EXPECT_EQ(screen.cell(1, 1).bg, 15);
}

TEST(Screen, ClearUsesTheColoursInForceAndHomesTheCursor) {
  Screen screen;
  screen.locate(10, 10);
  screen.clear(11, 1);
  EXPECT_EQ(screen.cell(25, 40), (Cell{' ', 11, 1}));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, GraphicsTextIsDrawnOnTheCellGrid) {
  Screen screen;
  screen.setMode(kEgaMode);
  screen.locate(5, 8);
  screen.putText("\xDB", 14, 0);  // the full block fills its cell
  for (int y = 32; y < 40; ++y) {
    for (int x = 56; x < 64; ++x) EXPECT_EQ(screen.pixel(x, y), 14) << x << "," << y;
  }
  EXPECT_EQ(screen.pixel(55, 32), 0);
  EXPECT_EQ(screen.pixel(64, 39), 0);

  // Mode 1 draws text in colour 3 whatever the foreground.
  screen.setMode(kCgaMode);
  screen.putText("\xDB", 14, 0);
  EXPECT_EQ(screen.pixel(0, 0), 3);
}

// The first ink pixel and the first background pixel of a glyph's cell.
std::pair<int, int> glyphPixel(std::uint8_t ch, bool ink) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (((glyph8x8(ch)[y] & (0x80 >> x)) != 0) == ink) return {x, y};
    }
  }
  return {-1, -1};
}

TEST(Screen, TextDrawnInAGraphicsModeIsRememberedUntilItsStrokesAreDrawnOver) {
  Screen screen;
  screen.setMode(kEgaMode);
  screen.locate(5, 8);
  screen.putText("Ab", 14, 0);
  EXPECT_EQ(screen.graphicsText(5, 8), (Cell{'A', 14, 0}));
  EXPECT_EQ(screen.graphicsText(5, 9), (Cell{'b', 14, 0}));
  EXPECT_FALSE(screen.graphicsText(5, 10).has_value());

  // Drawing about a letter keeps it; drawing over its strokes in another colour does not.
  const auto [bx, by] = glyphPixel('A', false);
  screen.setPixel(56 + bx, 32 + by, 5);
  EXPECT_TRUE(screen.graphicsText(5, 8).has_value());
  const auto [ix, iy] = glyphPixel('A', true);
  screen.setPixel(56 + ix, 32 + iy, 14);
  EXPECT_TRUE(screen.graphicsText(5, 8).has_value()) << "the same colour changes nothing";
  screen.setPixel(56 + ix, 32 + iy, 9);
  EXPECT_FALSE(screen.graphicsText(5, 8).has_value());
  EXPECT_TRUE(screen.graphicsText(5, 9).has_value());

  // A blank has no strokes: a ring through a corner keeps it, a box over it does not.
  screen.locate(6, 1);
  screen.putText(" ", 14, 0);
  for (int x = 0; x < 8; ++x) screen.setPixel(x, 40, 5);
  EXPECT_TRUE(screen.graphicsText(6, 1).has_value());
  for (int y = 41; y < 48; ++y) {
    for (int x = 0; x < 8; ++x) screen.setPixel(x, y, 5);
  }
  EXPECT_FALSE(screen.graphicsText(6, 1).has_value());

  // Text scrolls with the pixels; a clear or a mode change forgets it all.
  screen.locate(25, 1);
  screen.putText("z", 3, 0);
  screen.newLine(3, 0);
  EXPECT_EQ(screen.graphicsText(24, 1), (Cell{'z', 3, 0}));
  EXPECT_EQ(screen.graphicsText(4, 9), (Cell{'b', 14, 0}));
  EXPECT_FALSE(screen.graphicsText(25, 1).has_value());
  screen.clear(7, 0);
  EXPECT_FALSE(screen.graphicsText(24, 1).has_value());

  // Mode 1 inks in colour 3, which shows as white in palette 1.
  screen.setMode(kCgaMode);
  screen.putText("c", 14, 0);
  EXPECT_EQ(screen.graphicsText(1, 1), (Cell{'c', 3, 0}));
  EXPECT_EQ(screen.shownColor(3), 15);
  screen.setMode(kTextMode);
  screen.putText("t", 7, 0);
  EXPECT_FALSE(screen.graphicsText(1, 1).has_value());
}

// A run of row or column pixels, as drawBox and the strokes draw them.
struct Span {
  bool row = true;
  int at = 0;  // the row's y or the column's x
  int from = 0;
  int to = 0;
  int color = 0;
};

struct SpanCase {
  const char* name;
  int mode;
  std::vector<Span> spans;
};

void PrintTo(const SpanCase& c, std::ostream* out) { *out << c.name; }

class Spans : public ::testing::TestWithParam<SpanCase> {};

// Letters on row 5 from column 8 (x 56..), the row the splash writes on, with a ring
// drawn about the first: the spans must keep or forget them as single pixels would.
Screen lettersWithARing(int mode) {
  Screen screen;
  screen.setMode(mode);
  screen.locate(5, 8);
  screen.putText("cAb  x", 15, 0);
  for (int x = 56; x < 64; ++x) screen.setPixel(x, 32, 5);
  return screen;
}

TEST_P(Spans, DoWhatTheirPixelsOneByOneDo) {
  Screen bySpans = lettersWithARing(GetParam().mode);
  Screen byPixels = bySpans;
  for (const Span& span : GetParam().spans) {
    const std::uint64_t before = bySpans.version();
    const std::uint64_t pixelsBefore = byPixels.version();
    if (span.row) {
      bySpans.setRowPixels(span.at, span.from, span.to, span.color);
      for (int x = span.from; x <= span.to; ++x) byPixels.setPixel(x, span.at, span.color);
    } else {
      bySpans.setColumnPixels(span.at, span.from, span.to, span.color);
      for (int y = span.from; y <= span.to; ++y) byPixels.setPixel(span.at, y, span.color);
    }
    EXPECT_EQ(bySpans.version() != before, byPixels.version() != pixelsBefore) << "whether anything changed";
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(bySpans.pixel(x, y), byPixels.pixel(x, y)) << x << "," << y;
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(bySpans.graphicsText(row, column), byPixels.graphicsText(row, column)) << row << "," << column;
    }
  }
  EXPECT_EQ(*bySpans.drawnSince(0), *byPixels.drawnSince(0));
}

INSTANTIATE_TEST_SUITE_P(
    Screen, Spans,
    ::testing::Values(
        SpanCase{"row_through_letters_in_their_ink", kEgaMode, {{true, 33, 0, 319, 15}}},
        SpanCase{"row_through_letters_in_another_colour", kEgaMode, {{true, 34, 50, 100, 9}}},
        SpanCase{"rows_over_a_blank_past_its_allowance",
                 kEgaMode,
                 {{true, 35, 92, 99, 2}, {true, 36, 92, 99, 3}, {true, 37, 92, 99, 4}}},
        SpanCase{"columns_about_a_ringed_letter",
                 kEgaMode,
                 {{false, 56, 0, 199, 5}, {false, 63, 30, 45, 6}, {false, 63, 30, 45, 0}, {false, 57, 33, 39, 7}}},
        SpanCase{"clipped_at_every_edge",
                 kEgaMode,
                 {{true, 0, -40, 400, 12}, {true, 199, -1, 320, 3}, {false, 0, -5, 250, 4}, {false, 319, 190, 900, 1}}},
        SpanCase{"off_the_screen_or_backwards",
                 kEgaMode,
                 {{true, -1, 0, 319, 4}, {true, 200, 0, 319, 4}, {false, 320, 0, 199, 4}, {true, 10, 30, 20, 4}}},
        SpanCase{"the_splash_band_in_four_colours",
                 kCgaMode,
                 {{true, 5, 5, 314, 7}, {true, 194, 5, 314, 6}, {false, 5, 5, 194, 7}, {false, 314, 5, 194, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, DrawnRecordNamesTheBandsDrawnSinceItStarted) {
  Screen screen;
  screen.setMode(kEgaMode);
  screen.restartDrawnRecord();
  const std::uint64_t shown = screen.version();
  Bands want{};
  EXPECT_EQ(*screen.drawnSince(shown), want) << "nothing drawn yet";

  screen.setPixel(13, 5, 4);
  screen.setPixel(14, 5, 4);
  screen.setRowPixels(100, 30, 41, 2);
  screen.setPixel(0, 0, 0);  // as it was: not drawn
  want[5] = BandMask{1} << 1;
  want[100] = BandMask{0b111000};  // x 30..41: bands 3 to 5
  EXPECT_EQ(*screen.drawnSince(shown), want);
  EXPECT_EQ(screen.drawnSince(shown - 1), nullptr) << "from before the record started";

  // A letter is its whole cell, when it is drawn and when it is forgotten.
  screen.restartDrawnRecord();
  screen.locate(3, 2);
  screen.putText("A", 14, 0);
  want.fill(0);
  for (int y = 16; y < 24; ++y) want[y] = BandMask{1} << 1;
  EXPECT_EQ(*screen.drawnSince(screen.version()), want);
  screen.restartDrawnRecord();
  const auto [ix, iy] = glyphPixel('A', true);
  screen.setPixel(8 + ix, 16 + iy, 9);
  EXPECT_FALSE(screen.graphicsText(3, 2).has_value());
  EXPECT_EQ(*screen.drawnSince(screen.version()), want);

  // Whatever changes how every pixel shows is every band.
  Bands all{};
  all.fill(kAllBands);
  screen.restartDrawnRecord();
  screen.clear(7, 0);
  EXPECT_EQ(*screen.drawnSince(screen.version()), all);
  screen.setMode(kCgaMode);
  screen.restartDrawnRecord();
  screen.setCgaBackground(1);
  EXPECT_EQ(*screen.drawnSince(screen.version()), all);

  // In text mode a cell is its band over its eight pixel rows.
  screen.setMode(kTextMode);
  screen.restartDrawnRecord();
  screen.locate(25, 40);
  screen.putText("z", 7, 0);
  want.fill(0);
  for (int y = 192; y < 200; ++y) want[y] = BandMask{1} << 39;
  EXPECT_EQ(*screen.drawnSince(screen.version()), want);
}

TEST(Screen, CgaPixelsKeepFourColoursAndTheBackgroundShowsColourZero) {
  Screen screen;
  screen.setMode(kCgaMode);
  screen.setPixel(1, 1, 6);
  EXPECT_EQ(screen.pixel(1, 1), 2);
  screen.setCgaBackground(1);
  auto frame = std::make_unique<Frame>();
  screen.render(*frame);
  EXPECT_EQ((*frame)[0], pcColor(1));
  EXPECT_EQ((*frame)[1 * kWidth + 1], pcColor(13));
}

TEST(Screen, FontHasTheBoxDrawingGlyphs) {
  // Code page 437's double line and corners come from the console font, not blanks.
  for (int ch : {201, 205, 187, 186, 218, 196, 179, 24, 25}) {
    const std::uint8_t* glyph = glyph8x8(static_cast<std::uint8_t>(ch));
    int bits = 0;
    for (int row = 0; row < 8; ++row) bits |= glyph[row];
    EXPECT_NE(bits, 0) << "glyph " << ch;
  }
}

}  // namespace
}  // namespace quirk
