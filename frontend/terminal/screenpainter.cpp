#include "frontend/terminal/screenpainter.h"

#include <algorithm>

#include "machine/cp437.h"

namespace quirk {
namespace {

// Rewriting a few unchanged cells is shorter than a cursor move (ESC [ rr ; cc H).
constexpr int kLongestGapRewritten = 4;

// Splits a plain ASCII text into lines of at most `width` characters at its spaces.
std::vector<std::string> wrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (static_cast<int>(word.size()) > width) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, static_cast<std::size_t>(width)));
      word.erase(0, static_cast<std::size_t>(width));
    }
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool lightBackground(const Cell& cell) { return cell.bg == 7 || cell.bg == 15; }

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
                             PictureFactory makePictures)
    : config_(config),
      size_(size),
      encoder_(text.codeset, text.alternateCharset),
      makePictures_(std::move(makePictures)),
      frame_(std::make_unique<Frame>()) {}

ScreenPainter::~ScreenPainter() = default;

void ScreenPainter::paint(const Screen& screen, std::string& out) {
  CursorState cursor;
  if (!screen.graphics()) {
    cursor = {screen.cursorVisible(), screen.cursorRow(), std::min(screen.cursorColumn(), kColumns)};
  }
  if (latest_ && !dirty_ && screen.version() == latestVersion_ && cursor == latestCursor_) return;
  if (latest_) {
    *latest_ = screen;
  } else {
    latest_ = std::make_unique<Screen>(screen);
  }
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
  if (config_.graphics == graphics) return;
  config_.graphics = graphics;
  if (shown_ == Shown::symbols || shown_ == Shown::image) repaint(out);
}

void ScreenPainter::setColors(ColorDepth colors, std::string& out) {
  if (config_.colors == colors) return;
  config_.colors = colors;
  repaint(out);
}

PictureDrawer* ScreenPainter::pictures() {
  if (!picturesTried_) {
    picturesTried_ = true;
    if (makePictures_) pictures_ = makePictures_();
  }
  return pictures_.get();
}

std::string ScreenPainter::tooSmallMessage() const {
  const TextLayout layout = textLayout(size_, config_.doubleWidth);
  return "Please make the terminal at least " + std::to_string(layout.neededColumns) + "x" +
         std::to_string(layout.neededRows) + " (now " + std::to_string(size_.columns) + "x" +
         std::to_string(size_.rows) + "), or run quirk --display window";
}

void ScreenPainter::draw(std::string& out) {
  const TextLayout layout = textLayout(size_, config_.doubleWidth);
  if (!layout.fits) {
    if (shown_ != Shown::message || dirty_) drawMessage(out);
  } else if (latest_->graphics()) {
    drawPicture(out);
  } else {
    drawText(out, layout);
  }
  encoder_.finish(out);
  dirty_ = false;
}

void ScreenPainter::clearAll(std::string& out) {
  if (kittyImageId_ != 0) {
    out += escape::kKittyDeleteAll;
    kittyImageId_ = 0;
  }
  out += escape::kReset;
  out += escape::kClearScreen;
  pen_ = {};
  cursorRow_.reset();
  cursorPosition_.reset();
  shadowValid_ = false;
}

void ScreenPainter::drawMessage(std::string& out) {
  clearAll(out);
  setCursorShown(out, false);
  const int width = std::max(1, size_.columns);
  const std::vector<std::string> lines = wrapWords(tooSmallMessage(), width);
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
    clearAll(out);
    if (layout.doubleWidth) {
      for (int row = 0; row < layout.rowsShown; ++row) {
        appendMoveTo(out, layout.top + row, 1);
        out += escape::kDoubleWidthLine;
      }
      cursorRow_.reset();
    }
    shown_ = Shown::text;
  }
  const int leftOut = layout.rowsShown < kRows ? rowLeftOut(*latest_) : 0;
  auto shownRow = [leftOut](int row) { return leftOut != 0 && row > leftOut ? row - 1 : row; };
  std::vector<TerminalCell> cells(static_cast<std::size_t>(layout.rowsShown) * kColumns);
  for (int row = 1; row <= kRows; ++row) {
    if (row == leftOut) continue;
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = latest_->cell(row, column);
      cells[(shownRow(row) - 1) * kColumns + (column - 1)] = {cp437ToUnicode(cell.ch), cell.fg, cell.bg};
    }
  }
  writeGrid(out, cells, kColumns, layout.rowsShown, layout.top, layout.left, layout.lineWidth);

  // The terminal's cursor goes where the PC's is, shown or not: there it follows the
  // chooser's bar, for screen readers and for eyes that track it.
  const auto [cursorRow, cursorColumn] = cursorPlace(*latest_, latestCursor_);
  const int row = layout.top + shownRow(cursorRow) - 1;
  const int position = layout.left + cursorColumn - 1;
  if (cursorRow_ != row || cursorPosition_ != position) {
    appendMoveTo(out, row, position);
    cursorRow_ = row;
    cursorPosition_ = position;
  }
  setCursorShown(out, latestCursor_.visible);
}

void ScreenPainter::drawPicture(std::string& out) {
  const bool sixel = config_.graphics == TerminalGraphics::sixel;
  const PictureLayout layout = pictureLayout(size_, sixel ? 1 : 0);
  const bool full = (shown_ != Shown::symbols && shown_ != Shown::image) || dirty_;
  PictureDrawer* const renderer = pictures();
  if (renderer == nullptr) {
    if (full) clearAll(out);
    shown_ = Shown::symbols;
    setCursorShown(out, false);
    return;
  }
  latest_->render(*frame_);
  if (config_.graphics == TerminalGraphics::symbols) {
    if (full) clearAll(out);
    shown_ = Shown::symbols;
    setCursorShown(out, false);
    std::vector<TerminalCell> cells = renderer->symbols(*frame_, layout.columns, layout.rows);
    // A symbol the terminal's codeset cannot show is left to the cell's background.
    for (TerminalCell& cell : cells) {
      if (!encoder_.fits(cell.ch)) cell.ch = U' ';
    }
    writeGrid(out, cells, layout.columns, layout.rows, layout.top, layout.left, size_.columns);
    return;
  }
  if (full) clearAll(out);
  shown_ = Shown::image;
  setCursorShown(out, false);
  if (!full && imageVersion_ == latestVersion_) return;
  imageVersion_ = latestVersion_;
  // A kitty image replaces the one before it only once it is drawn, so nothing flickers.
  const int previousId = kittyImageId_;
  const int id = previousId == 1 ? 2 : 1;
  appendMoveTo(out, layout.top, layout.left);
  out += renderer->image(*frame_, config_.graphics, layout, id);
  if (config_.graphics == TerminalGraphics::kitty) {
    if (previousId != 0) out += "\x1b_Ga=d,d=I,i=" + std::to_string(previousId) + ",q=2\x1b\\";
    kittyImageId_ = id;
  }
  cursorRow_.reset();
  cursorPosition_.reset();
}

void ScreenPainter::writeGrid(std::string& out, const std::vector<TerminalCell>& cells, int columns, int rows, int top,
                              int left, int lineWidth) {
  if (!shadowValid_ || shadowColumns_ != columns || shadowRows_ != rows) {
    shadow_.assign(cells.size(), TerminalCell{});
    shadowColumns_ = columns;
    shadowRows_ = rows;
    shadowValid_ = false;
  }
  for (int row = 0; row < rows; ++row) {
    int lastWritten = -1;  // column in this row
    for (int column = 0; column < columns; ++column) {
      const std::size_t at = static_cast<std::size_t>(row) * columns + column;
      if (shadowValid_ && cells[at] == shadow_[at]) continue;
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
