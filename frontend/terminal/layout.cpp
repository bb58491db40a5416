#include "frontend/terminal/layout.h"

#include <algorithm>
#include <cmath>

#include "frontend/host/picturefit.h"
#include "machine/screen.h"

namespace quirk {
namespace {

// A terminal that does not tell its pixels has cells about twice as tall as wide.
constexpr int kAssumedCellWidth = 10;
constexpr int kAssumedCellHeight = 20;

// A cell's size in pixels, as the terminal reports it or as assumed.
struct CellPixels {
  int width = kAssumedCellWidth;
  int height = kAssumedCellHeight;
  bool known = false;
};

CellPixels cellPixels(const TerminalSize& size) {
  const bool known = size.pixelWidth > 0 && size.pixelHeight > 0 && size.columns > 0 && size.rows > 0;
  if (!known) return {};
  return {std::max(1, size.pixelWidth / size.columns), std::max(1, size.pixelHeight / size.rows), true};
}

bool blankRow(const Screen& screen, int row) {
  const int background = screen.cell(row, 1).bg;
  for (int column = 1; column <= kColumns; ++column) {
    const Cell& cell = screen.cell(row, column);
    if ((cell.ch != ' ' && cell.ch != 0 && cell.ch != 255) || cell.bg != background) return false;
  }
  return true;
}

bool sameRows(const Screen& screen, int row, int other) {
  for (int column = 1; column <= kColumns; ++column) {
    if (!(screen.cell(row, column) == screen.cell(other, column))) return false;
  }
  return true;
}

}  // namespace

int TextLayout::shownRow(int row) const {
  int shown = row;
  for (int above = 1; above < row; ++above) shown -= leftOut[above] ? 1 : 0;
  return shown;
}

TextLayout textLayout(const TerminalSize& size, bool doubleWidth, const Screen& screen) {
  TextLayout layout;
  layout.doubleWidth = doubleWidth;
  layout.neededColumns = doubleWidth ? 2 * kColumns : kColumns;
  layout.rowsShown = std::clamp(size.rows, 1, kRows);
  const int lacking = kRows - layout.rowsShown;
  bool rowsFit = true;
  if (screen.graphics()) {
    // A picture fits any rows but one: a sixel image there would scroll the screen.
    layout.neededRows = 2;
    rowsFit = size.rows >= layout.neededRows;
  } else {
    // Every row it can spare, the lowest last: the ones left out are the lowest it lacks.
    const std::vector<int> spare = rowsLeftOut(screen, kRows);
    const int spareCount = static_cast<int>(spare.size());
    rowsFit = spareCount >= lacking;
    if (rowsFit) {
      for (int i = spareCount - lacking; i < spareCount; ++i) layout.leftOut[spare[i]] = true;
    }
    // The message names a size that shows this screen, and 24 rows show every one.
    const int fewest = kRows - spareCount;
    layout.neededRows = std::max(fewest, std::min(size.rows, kRows - 1));
  }
  layout.fits = size.columns >= layout.neededColumns && size.rows >= 1 && rowsFit;
  layout.lineWidth = doubleWidth ? size.columns / 2 : size.columns;
  layout.top = 1 + std::max(0, (size.rows - layout.rowsShown) / 2);
  layout.left = 1 + std::max(0, (layout.lineWidth - kColumns) / 2);
  return layout;
}

std::vector<int> rowsLeftOut(const Screen& screen, int count) {
  const int cursorRow = screen.cursorRow();
  std::vector<int> rows;
  for (int row = kRows; row >= 1 && static_cast<int>(rows.size()) < count; --row) {
    if (row == cursorRow) continue;
    if (blankRow(screen, row) || (row > 1 && sameRows(screen, row, row - 1))) rows.insert(rows.begin(), row);
  }
  if (rows.empty() && count > 0) rows.push_back(cursorRow == kRows ? 1 : kRows);
  return rows;
}

PictureLayout pictureLayout(const TerminalSize& size) {
  PictureLayout layout;
  const CellPixels cell = cellPixels(size);
  layout.cellWidth = cell.width;
  layout.cellHeight = cell.height;
  const int columns = std::max(1, size.columns);
  const int rows = std::max(1, size.rows);
  // Width over height of the whole picture is 4:3.
  const double heightLimitedColumns = rows * 4.0 * layout.cellHeight / (3.0 * layout.cellWidth);
  if (heightLimitedColumns <= columns) {
    layout.rows = rows;
    layout.columns = std::clamp(static_cast<int>(std::lround(heightLimitedColumns)), 1, columns);
  } else {
    layout.columns = columns;
    const double widthLimitedRows = columns * 3.0 * layout.cellWidth / (4.0 * layout.cellHeight);
    layout.rows = std::clamp(static_cast<int>(std::lround(widthLimitedRows)), 1, rows);
  }
  layout.left = 1 + (columns - layout.columns) / 2;
  layout.top = 1 + (rows - layout.rows) / 2;
  return layout;
}

ImageLayout imageLayout(const TerminalSize& size, bool doubleWidth, const ImageBounds& bounds) {
  ImageLayout layout;
  const int terminalColumns = std::max(1, size.columns);
  const int terminalRows = std::max(1, size.rows);
  const CellPixels cell = cellPixels(size);
  layout.pixelsKnown = cell.known;
  layout.cellWidth = cell.width;
  layout.cellHeight = cell.height;
  // The text screens' cells, centred as they are.
  const int columns = std::min(terminalColumns, doubleWidth ? 2 * kColumns : kColumns);
  int rows = std::min(terminalRows, kRows);
  const int top = 1 + (terminalRows - rows) / 2;
  if (bounds.keepOffLastRow && top + rows - 1 == terminalRows) rows = std::max(1, rows - 1);
  // In 64-bit: a terminal may claim any size up to 65535 pixels a cell.
  const long long roomWidth = std::min<long long>(static_cast<long long>(columns) * layout.cellWidth, bounds.maxWidth);
  const long long roomHeight = std::min<long long>(static_cast<long long>(rows) * layout.cellHeight, bounds.maxHeight);
  const PictureSize picture = fitPicture(roomWidth, roomHeight, PictureFit::fill);
  layout.width = picture.width;
  layout.height = picture.height;
  layout.columns = std::min(columns, (layout.width + layout.cellWidth - 1) / layout.cellWidth);
  layout.rows = std::min(rows, (layout.height + layout.cellHeight - 1) / layout.cellHeight);
  layout.left = 1 + (terminalColumns - layout.columns) / 2;
  layout.top = top + (rows - layout.rows) / 2;
  return layout;
}

}  // namespace quirk
