#pragma once

#include <array>
#include <vector>

#include "machine/screen.h"

namespace quirk {

// The terminal's size in cells and, where it tells, in pixels.
struct TerminalSize {
  int columns = 80;
  int rows = 25;
  int pixelWidth = 0;
  int pixelHeight = 0;
  bool operator==(const TerminalSize&) const = default;
};

// Where the 40x25 text screen sits in the terminal. Columns count character positions:
// on a double-width line one position is two terminal columns. A terminal of fewer than
// 25 rows leaves out as many as it lacks (see rowsLeftOut), when the screen has them to
// spare; a graphics screen is a picture, which fits any number of rows.
struct TextLayout {
  bool doubleWidth = false;
  bool fits = false;
  int neededColumns = 40;
  int neededRows = 24;  // the fewest this screen shows in, and no fewer than 24 while the terminal has them
  int rowsShown = 25;
  std::array<bool, kRows + 1> leftOut{};  // by screen row, 1 to 25
  int top = 1;                            // terminal row of the first row shown
  int left = 1;                           // character position of screen column 1
  int lineWidth = 80;                     // character positions on a line

  // The row of the grid (1 to rowsShown) that shows a screen row that is not left out.
  int shownRow(int row) const;
};

TextLayout textLayout(const TerminalSize& size, bool doubleWidth, const Screen& screen);

// The `count` screen rows a short terminal leaves out, top to bottom: the lowest rows,
// other than the cursor's, that are blank (only blanks, on one background) or the same
// as the row above them. A screen with none such still loses one row: row 25, or row 1
// when the cursor is on row 25. Fewer than `count` when the screen has not so many to
// spare: it cannot be shown in that terminal.
std::vector<int> rowsLeftOut(const Screen& screen, int count);

// Where a 4:3 picture sits, in cells.
struct PictureLayout {
  int top = 1;
  int left = 1;
  int columns = 0;
  int rows = 0;
  int cellWidth = 0;  // pixels, as the terminal reports or as assumed
  int cellHeight = 0;
};

// Fits the PC's 4:3 picture of block symbols into the terminal, centred.
PictureLayout pictureLayout(const TerminalSize& size);

// Where a sixel or kitty image goes: over the pixels the text screens take (80 columns
// with double-width lines, else 40, by 25 rows or as many as there are), at the size
// the picture scaling rule gives (PictureFit::fill), so the splash is as large as the
// screens about it. Centred on whole cells; the cells it leaves are margin.
struct ImageLayout {
  int top = 1;  // the cell of the image's top-left corner
  int left = 1;
  int columns = 0;  // cells the image covers, the last ones maybe only in part
  int rows = 0;
  int width = 0;  // image pixels
  int height = 0;
  int cellWidth = 0;  // pixels, as the terminal reports or as assumed
  int cellHeight = 0;
  bool pixelsKnown = false;
  bool operator==(const ImageLayout&) const = default;
};

// What a kind of image may take, whatever size the terminal claims for its cells.
struct ImageBounds {
  int maxWidth = 0;  // pixels
  int maxHeight = 0;
  bool keepOffLastRow = false;
};

// xterm draws no sixel image over 1000x1000 pixels unless set up to, and a sixel image
// that touched the last row would scroll the screen; kitty has no limit but the time to
// compress a large image.
inline constexpr ImageBounds kSixelBounds{1000, 1000, true};
inline constexpr ImageBounds kKittyBounds{1920, 1440, false};

ImageLayout imageLayout(const TerminalSize& size, bool doubleWidth, const ImageBounds& bounds);

}  // namespace quirk
