#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quirk {

constexpr int kRows = 25;
constexpr int kColumns = 40;
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Display modes as the programs number them.
constexpr int kTextMode = 0;  // 40x25 colour text
constexpr int kCgaMode = 1;   // 320x200, 4 colours, palette 1
constexpr int kEgaMode = 7;   // 320x200, 16 colours

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

struct Rgb {  // three bytes, so a Frame is a plain RGB image
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

static_assert(sizeof(Rgb) == 3);

// The 16 PC colours.
Rgb pcColor(int color);
const std::array<Rgb, 16>& pcPalette();

// A colour number as the display shows it: any integer taken modulo 16.
std::uint8_t wrapColor(int color);

using Frame = std::array<Rgb, kWidth * kHeight>;
// The same picture as the PC colour (0..15) of each pixel: a third of the size, which a
// front end drawing it often keeps in cache.
using ColorFrame = std::array<std::uint8_t, kWidth * kHeight>;
void toRgb(const ColorFrame& colors, Frame& frame);

// Parts of a Frame to draw: for each pixel row, a bit for each band of 8 pixels (bit b
// for pixels 8b..8b+7). In text mode a band is a column of character cells.
using BandMask = std::uint64_t;
inline constexpr int kBandWidth = 8;
inline constexpr int kBands = kWidth / kBandWidth;
inline constexpr BandMask kAllBands = ~BandMask{0} >> (64 - kBands);
using Bands = std::array<BandMask, kHeight>;
static_assert(kWidth % kBandWidth == 0 && kBands <= 64 && kColumns == kBands);

// The PC's display memory: 40x25 cells in text mode, 320x200 colour numbers in the
// graphics modes, and the cursor that text output moves. Text in the graphics modes is
// drawn into the pixels with the 8x8 font, on the same 40x25 grid.
class Screen final {
 public:
  Screen();

  int mode() const { return mode_; }
  // Switches mode and clears the display, as a mode change does on a PC.
  void setMode(int mode);
  bool graphics() const { return mode_ != kTextMode; }

  // Mode 1 shows colour number 0 as this colour.
  void setCgaBackground(int color);
  int cgaBackground() const { return cgaBackground_; }

  const Cell& cell(int row, int column) const;  // 1-based
  std::uint8_t pixel(int x, int y) const { return pixels_[y * kWidth + x]; }
  // The 320 colour numbers of one pixel row, for front ends that take the screen whole.
  const std::uint8_t* pixelRow(int y) const { return &pixels_[y * kWidth]; }
  // Ignores points off the screen. The colour is reduced to the mode's colours.
  void setPixel(int x, int y, int color);
  // The same for pixels x1..x2 of row y, and for pixels y1..y2 of column x, in that order:
  // what a run of setPixel calls does, with the letters drawn in graphics modes looked
  // after once a cell rather than once a pixel.
  void setRowPixels(int y, int x1, int x2, int color);
  void setColumnPixels(int x, int y1, int y2, int color);
  bool onScreen(int x, int y) const { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }
  // The largest colour number the mode can hold, plus one.
  int colorCount() const { return mode_ == kCgaMode ? 4 : 16; }

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }  // 41 after a text filled column 40
  void locate(int row, int column);
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible);

  // Writes code page 437 text at the cursor. A text that does not fit in the rest of the
  // row starts on the next one; filling column 40 opens no row; writing the last cell of
  // row 25 does not scroll.
  void putText(std::string_view text, int fg, int bg);
  // To column 1 of the next row, scrolling when that is past row 25.
  void newLine(int fg, int bg);
  // Blanks in the given colours (text) or colour number 0 (graphics); cursor home.
  void clear(int fg, int bg);

  // The display as the monitor shows it; as PC colours, all of it or the bands marked.
  void render(Frame& frame) const;
  void render(ColorFrame& frame, const Bands& bands) const;
  // The PC colour (0..15) the monitor shows for a colour number of the current mode,
  // and for each of the 16.
  std::uint8_t shownColor(std::uint8_t value) const;
  std::array<std::uint8_t, 16> shownColors() const;

  // Text drawn in a graphics mode, cell by cell (1-based): the character, its ink and
  // its background as colour numbers of the mode. A front end whose picture is too
  // coarse for 8x8 letters may show these as characters. Empty where no text was drawn
  // since the last clear, and where later drawing changed the letter's own strokes or a
  // good part of the cell about them (a blank under a filled box is gone; a letter with
  // a ring drawn about it stays).
  std::optional<Cell> graphicsText(int row, int column) const {
    return graphicsText_[(row - 1) * kColumns + (column - 1)];
  }

  // Goes up on every change, so a front end can tell an unchanged screen at once.
  std::uint64_t version() const { return version_; }

  // The bands drawn in since the screen had the version `since`, for a front end that
  // keeps what it showed then and draws again only those. Null when the record starts
  // later than that (the machine starts it afresh at every present): then anything may
  // have changed. A clear, a mode change, a scroll or a new CGA background is every band;
  // a letter drawn or forgotten in a graphics mode is its whole cell.
  const Bands* drawnSince(std::uint64_t since) const { return since >= drawnFrom_ ? &drawn_ : nullptr; }
  // What was drawn until now has been shown: the record starts again.
  void restartDrawnRecord();

 private:
  // Pixel row y's bands as PC colours, `shown` being shownColors().
  void renderRow(std::uint8_t* out, int y, BandMask bands, const std::array<std::uint8_t, 16>& shown) const;
  void writeCell(int row, int column, std::uint8_t ch, int fg, int bg);
  void scrollUp(int fg, int bg);
  void touch() { ++version_; }
  void drawnEverywhere();
  void drawnCell(int row, int column);  // 0-based
  // The colour number a colour is stored as in the current mode.
  std::uint8_t storedValue(int color) const;
  // A pixel of a letter drawn in a graphics mode takes another colour: the cell no
  // longer shows that letter.
  void forgetDamagedText(int x, int y, std::uint8_t value);
  void forgetAllText();
  // Sets the pixel at `index` and says whether it changed, minding the letters.
  bool store(std::size_t index, int x, int y, std::uint8_t value);

  int mode_ = kTextMode;
  int cgaBackground_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = false;
  std::uint64_t version_ = 1;
  std::array<Cell, kRows * kColumns> cells_{};
  std::array<std::uint8_t, kWidth * kHeight> pixels_{};
  std::array<std::optional<Cell>, kRows * kColumns> graphicsText_{};
  std::array<std::uint8_t, kRows * kColumns> textBackgroundDrawn_{};  // pixels drawn about each letter
  int graphicsTextCells_ = 0;
  Bands drawn_{};  // since the version drawnFrom_
  std::uint64_t drawnFrom_ = 0;
};

// The 8x8 glyph of a code page 437 character: eight rows, bit 7 the leftmost pixel.
const std::uint8_t* glyph8x8(std::uint8_t ch);

}  // namespace quirk
