#pragma once

namespace quirk {

class Screen;

// The terminal's size in cells and, where it tells, in pixels.
struct TerminalSize {
  int columns = 80;
  int rows = 25;
  int pixelWidth = 0;
  int pixelHeight = 0;
  bool operator==(const TerminalSize&) const = default;
};

// Where the 40x25 text screen sits in the terminal. Columns count character positions:
// on a double-width line one position is two terminal columns. A terminal of 24 rows
// shows 24 of the 25 (see rowLeftOut).
struct TextLayout {
  bool doubleWidth = false;
  bool fits = false;
  int neededColumns = 40;
  int neededRows = 24;
  int rowsShown = 25;
  int top = 1;         // terminal row of the first row shown
  int left = 1;        // character position of screen column 1
  int lineWidth = 80;  // character positions on a line
};

TextLayout textLayout(const TerminalSize& size, bool doubleWidth);

// The screen row a terminal of 24 rows leaves out: the lowest row, other than the
// cursor's, that is blank (only blanks, on one background) or the same as the row above
// it; when there is none, row 25, or row 1 when the cursor is on row 25.
int rowLeftOut(const Screen& screen);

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

// Where a sixel or kitty image goes: the PC's screen at the largest whole-number scale
// of 320x240 (4:3) that fits, up to `maxScale`, so every PC pixel is the same size and
// the image stays small whatever size the terminal claims. Smaller terminals get the
// largest 4:3 image that fits. Centred on whole cells; the cells it leaves are margin.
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

// xterm draws no sixel image over 1000x1000 pixels unless set up to; kitty has no limit
// but the time to compress a large image.
inline constexpr int kMaxSixelScale = 3;
inline constexpr int kMaxKittyScale = 6;

// `rowsSpare` rows are kept free at the bottom (a sixel image that touched the last row
// would scroll the screen).
ImageLayout imageLayout(const TerminalSize& size, int rowsSpare, int maxScale);

}  // namespace quirk
