#include "frontend/terminal/screenpainter.h"

#include <algorithm>

#include "frontend/host/cp437.h"
#include "frontend/terminal/pixelimages.h"
#include "machine/text.h"

namespace quirk {
namespace {

// Rewriting a few unchanged cells is shorter than a cursor move (ESC [ rr ; cc H).
constexpr int kLongestGapRewritten = 4;
// The one kitty image quirk shows: each picture after the first edits it in place.
constexpr int kKittyImageId = 1;

bool lightBackground(const Cell& cell) { return cell.bg == 7 || cell.bg == 15; }

// The ink of a cell a clear left blank: no ink shows on a blank, so any blank in the same
// background looks the same.
constexpr std::uint8_t kClearedInk = 0xFF;

bool blank(char32_t ch) { return ch == U' ' || ch == 0; }

// Whether the terminal, showing `shown`, already shows `wanted`.
bool showsAlready(const TerminalCell& shown, const TerminalCell& wanted) {
  return shown == wanted || (shown.fg == kClearedInk && blank(wanted.ch) && wanted.bg == shown.bg);
}

// What a terminal too small for the screen shows: the size that shows it.
std::string tooSmallMessage(const TextLayout& layout, const TerminalSize& size) {
  return "Please make the terminal at least " + std::to_string(layout.neededColumns) + "x" +
         std::to_string(layout.neededRows) + " (now " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
         "), or run quirk --display window";
}

}  // namespace

std::pair<int, int> ScreenPainter::cursorPlace(const Screen& screen, const CursorState& cursor) {
  // A hidden cursor left beside a highlight bar on its own row (a chooser that drew the
  // selected item first and the other one after it) is put on the bar's second cell,
  // the hotkey letter of a Yes/No item.
  if (cursor.visible || lightBackground(screen.cell(cursor.row, cursor.column))) return {cursor.row, cursor.column};
  for (int column = 1; column < kColumns; ++column) {
    if (lightBackground(screen.cell(cursor.row, column))) return {cursor.row, column + 1};
  }
  return {cursor.row, cursor.column};
}

ScreenPainter::ScreenPainter(PainterConfig config, TerminalSize size, const TerminalText& text,
                             SymbolMatcherFactory makeMatcher)
    : config_(config), size_(size), encoder_(text.codeset, text.alternateCharset), symbols_(std::move(makeMatcher)) {}

ScreenPainter::~ScreenPainter() = default;

void ScreenPainter::paint(const Screen& screen, std::string& out) {
  CursorState cursor;
  if (!screen.graphics()) {
    cursor = {screen.cursorVisible(), screen.cursorRow(), std::min(screen.cursorColumn(), kColumns)};
  }
  const bool same = &screen == latest_;
  if (same && !dirty_ && screen.version() == latestVersion_ && cursor == latestCursor_) return;
  // What was drawn since the last paint, when it is the same screen and it knows.
  const Bands* drawn = same ? screen.drawnSince(latestVersion_) : nullptr;
  drawnKnown_ = drawn != nullptr;
  if (drawn != nullptr) drawn_ = *drawn;
  latest_ = &screen;
  latestVersion_ = screen.version();
  latestCursor_ = cursor;
  draw(out);
}

void ScreenPainter::resize(TerminalSize size, std::string& out) {
  size_ = size;
  repaint(out);
}

void ScreenPainter::repaint(std::string& out) {
  dirty_ = true;
  shown_ = Shown::nothing;
  pen_ = {};
  cursorShown_.reset();
  if (latest_) draw(out);
}

void ScreenPainter::setGraphics(TerminalGraphics graphics, std::string& out) {
  if (graphics == config_.graphics) return;
  config_.graphics = graphics;
  if (latest_ && latest_->graphics()) repaint(out);
}

void ScreenPainter::setColors(ColorDepth colors, std::string& out) {
  if (config_.colors == colors) return;
  config_.colors = colors;
  repaint(out);
}

void ScreenPainter::draw(std::string& out) {
  const TextLayout layout = textLayout(size_, config_.doubleWidth, *latest_);
  if (!layout.fits) {
    // What the message asks for depends on the screen, as rows to spare differ.
    std::string message = tooSmallMessage(layout, size_);
    if (shown_ != Shown::message || dirty_ || message != messageShown_) drawMessage(out, std::move(message));
  } else if (latest_->graphics()) {
    drawPicture(out);
  } else {
    drawText(out, layout);
  }
  encoder_.finish(out);
  dirty_ = false;
}

void ScreenPainter::clearAll(std::string& out, bool inPcBlack) {
  if (kittyImageShown_) {
    out += escape::kKittyDeleteAll;
    kittyImageShown_ = false;
  }
  out += escape::kReset;
  pen_ = {};
  clearedInPcBlack_ = inPcBlack && config_.clearKeepsBackground;
  if (clearedInPcBlack_) appendColors(out, pen_, 0, 0, config_.colors);
  out += escape::kClearScreen;
  cursorRow_.reset();
  cursorPosition_.reset();
  shadowValid_ = false;
  pictureShown_ = false;
}

void ScreenPainter::paintMargins(std::string& out, int top, int left, int columns, int rows, int gridLineWidth) {
  if (clearedInPcBlack_) return;  // the clear left them black
  appendColors(out, pen_, 0, 0, config_.colors);
  for (int row = 1; row <= size_.rows; ++row) {
    const bool inGrid = row >= top && row < top + rows;
    const int width = inGrid ? gridLineWidth : size_.columns;
    const int gridLeft = inGrid ? left : width + 1;
    const int gridEnd = inGrid ? left + columns : width + 1;  // first position after the grid
    if (gridLeft > 1) {
      appendMoveTo(out, row, 1);
      out.append(gridLeft - 1, ' ');
    }
    if (gridEnd <= width) {
      appendMoveTo(out, row, gridEnd);
      out.append(width - gridEnd + 1, ' ');
    }
  }
  cursorRow_.reset();
  cursorPosition_.reset();
}

void ScreenPainter::drawMessage(std::string& out, std::string message) {
  clearAll(out, false);
  setCursorShown(out, false);
  const int width = std::max(1, size_.columns);
  messageShown_ = std::move(message);
  const std::vector<std::string> lines = wrapWords(messageShown_, static_cast<std::size_t>(width));
  int row = std::max(1, (size_.rows - static_cast<int>(lines.size())) / 2 + 1);
  for (const std::string& line : lines) {
    if (row > std::max(1, size_.rows)) break;
    appendMoveTo(out, row, 1 + (width - static_cast<int>(line.size())) / 2);
    out += line;
    ++row;
  }
  cursorRow_.reset();
  cursorPosition_.reset();
  shown_ = Shown::message;
}

void ScreenPainter::drawText(std::string& out, const TextLayout& layout) {
  if (shown_ != Shown::text || dirty_) {
    releasePicture();
    clearAll(out);
    if (layout.doubleWidth) {
      for (int row = 0; row < layout.rowsShown; ++row) {
        appendMoveTo(out, layout.top + row, 1);
        out += escape::kDoubleWidthLine;
      }
      cursorRow_.reset();
    }
    paintMargins(out, layout.top, layout.left, kColumns, layout.rowsShown, layout.lineWidth);
    shown_ = Shown::text;
  }
  std::vector<TerminalCell> cells(static_cast<std::size_t>(layout.rowsShown) * kColumns);
  for (int row = 1, shown = 0; row <= kRows; ++row) {
    if (layout.leftOut[row]) continue;
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = latest_->cell(row, column);
      cells[static_cast<std::size_t>(shown) * kColumns + (column - 1)] = {cp437ToUnicode(cell.ch), cell.fg, cell.bg};
    }
    ++shown;
  }
  writeGrid(out, cells, kColumns, layout.rowsShown, layout.top, layout.left, layout.lineWidth);

  // The terminal's cursor goes where the PC's is, shown or not: there it follows the
  // chooser's bar, for screen readers and for eyes that track it.
  const auto [cursorRow, cursorColumn] = cursorPlace(*latest_, latestCursor_);
  const int row = layout.top + layout.shownRow(cursorRow) - 1;
  const int position = layout.left + cursorColumn - 1;
  if (cursorRow_ != row || cursorPosition_ != position) {
    appendMoveTo(out, row, position);
    cursorRow_ = row;
    cursorPosition_ = position;
  }
  setCursorShown(out, latestCursor_.visible);
}

void ScreenPainter::drawPicture(std::string& out) {
  if ((shown_ != Shown::symbols && shown_ != Shown::image) || dirty_) clearAll(out);
  setCursorShown(out, false);
  if (config_.graphics == TerminalGraphics::symbols) {
    drawSymbols(out);
  } else {
    drawImage(out);
  }
  pictureShown_ = true;
}

void ScreenPainter::releasePicture() {
  symbols_.release();
  std::vector<TerminalCell>().swap(symbolCells_);
  picture_.reset();
  pictureShown_ = false;
}

void ScreenPainter::drawSymbols(std::string& out) {
  const PictureLayout layout = pictureLayout(size_);
  if (!pictureShown_) paintMargins(out, layout.top, layout.left, layout.columns, layout.rows, size_.columns);
  shown_ = Shown::symbols;
  const bool letters = lettersAsCharacters(layout.columns);
  std::vector<TerminalCell>& cells = symbolCells_;
  cells = symbols_.draw(*latest_, letters, layout.columns, layout.rows, pictureDrawn());
  // A symbol the terminal's codeset cannot show is left to the cell's background.
  if (!encoder_.takesEverything()) {
    for (TerminalCell& cell : cells) {
      if (!encoder_.fits(cell.ch)) cell.ch = U' ';
    }
  }
  if (letters) placeGraphicsText(*latest_, layout.columns, layout.rows, cells);
  writeGrid(out, cells, layout.columns, layout.rows, layout.top, layout.left, size_.columns);
}

void ScreenPainter::drawImage(std::string& out) {
  const bool sixel = config_.graphics == TerminalGraphics::sixel;
  const ImageLayout layout = imageLayout(size_, config_.doubleWidth, sixel ? kSixelBounds : kKittyBounds);
  shown_ = Shown::image;
  if (!picture_) picture_ = std::make_unique<ColorFrame>();
  const std::vector<PixelRect> changed = updateShownPixels(*latest_, *picture_, pictureDrawn());
  if (!pictureShown_) {
    // The cells under the image show at its edges, where it ends inside a cell.
    paintMargins(out, 0, 0, 0, 0, size_.columns);
    appendMoveTo(out, layout.top, layout.left);
    if (sixel) {
      const PixelRect whole{0, 0, layout.width, layout.height};
      out += sixelImage(*picture_, layout, whole, whole);
    } else {
      kittyImageShown_ = true;
      out += kittyImage(*picture_, layout, kKittyImageId);
    }
  } else {
    if (changed.empty()) return;
    // Only the changed pixels go out: the rest of the picture stays on the terminal.
    for (const PixelRect& rect : changed) {
      const PixelRect image = imageRectOf(rect, layout);
      if (sixel) {
        const PixelRect area = sixelAreaFor(image, layout);
        appendMoveTo(out, layout.top + area.y0 / layout.cellHeight, layout.left + area.x0 / layout.cellWidth);
        out += sixelImage(*picture_, layout, area, image);
      } else {
        out += kittyEdit(*picture_, layout, kKittyImageId, image);
      }
    }
  }
  cursorRow_.reset();
  cursorPosition_.reset();
}

void ScreenPainter::writeGrid(std::string& out, const std::vector<TerminalCell>& cells, int columns, int rows, int top,
                              int left, int lineWidth) {
  if (!shadowValid_ || shadowColumns_ != columns || shadowRows_ != rows) {
    shadowColumns_ = columns;
    shadowRows_ = rows;
    // After a clear in black the terminal shows black blanks, and those need no writing.
    shadowValid_ = !shadowValid_ && clearedInPcBlack_;
    shadow_.assign(cells.size(), shadowValid_ ? TerminalCell{U' ', kClearedInk, 0} : TerminalCell{});
  }
  for (int row = 0; row < rows; ++row) {
    int lastWritten = -1;  // column in this row
    for (int column = 0; column < columns; ++column) {
      const std::size_t at = static_cast<std::size_t>(row) * columns + column;
      if (shadowValid_ && showsAlready(shadow_[at], cells[at])) continue;
      const int terminalRow = top + row;
      if (lastWritten >= 0 && column - lastWritten - 1 <= kLongestGapRewritten && cursorRow_ == terminalRow &&
          cursorPosition_ == left + lastWritten + 1) {
        for (int gap = lastWritten + 1; gap < column; ++gap) {
          writeCell(out, cells[static_cast<std::size_t>(row) * columns + gap], terminalRow, left + gap, lineWidth);
        }
      }
      writeCell(out, cells[at], terminalRow, left + column, lineWidth);
      shadow_[at] = cells[at];
      lastWritten = column;
    }
  }
  shadowValid_ = true;
}

void ScreenPainter::writeCell(std::string& out, const TerminalCell& cell, int row, int position, int lineWidth) {
  if (cursorRow_ != row || cursorPosition_ != position) appendMoveTo(out, row, position);
  appendColors(out, pen_, cell.fg, cell.bg, config_.colors);
  encoder_.append(out, cell.ch == 0 ? U' ' : cell.ch);
  cursorRow_ = row;
  // At the end of a line the cursor waits to wrap; where it goes next is the terminal's.
  if (position < lineWidth) {
    cursorPosition_ = position + 1;
  } else {
    cursorRow_.reset();
    cursorPosition_.reset();
  }
}

void ScreenPainter::setCursorShown(std::string& out, bool shown) {
  if (cursorShown_ == shown) return;
  out += shown ? escape::kShowCursor : escape::kHideCursor;
  cursorShown_ = shown;
}

}  // namespace quirk
