#include "frontend/web/spokenscreen.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "frontend/host/cp437.h"
#include "frontend/host/utf8.h"

namespace quirk {
namespace {

// A change of this many rows or more is a new screen, read whole.
constexpr std::size_t kNewScreenRows = 3;
// The prompt scrolls up by a row or two at a time.
constexpr int kMostScrolledRows = 3;

// Shades, box lines and blocks: the frames and rules, which a reader would only spell out.
bool isLineCharacter(std::uint8_t ch) { return ch >= 176 && ch <= 223; }

// The highlight bar of the choosers: black or blue text on light grey or white.
bool lightBackground(const Cell& cell) { return cell.bg == 7 || cell.bg == 15; }

// A row's characters, gathered in place. The loops that read the screen and write the
// text own nothing to destroy: on the web a call that may throw from a frame that does
// goes out and back through JavaScript, and there are a thousand such calls a screen.
using RowChars = std::array<std::uint8_t, kColumns>;

std::string collapsed(std::span<const std::uint8_t> chars) {
  std::string text;
  bool blank = false;
  for (const std::uint8_t ch : chars) {
    if (ch == 0 || ch == ' ' || ch == 255 || isLineCharacter(ch)) {
      blank = !text.empty();
      continue;
    }
    if (blank) text += ' ';
    blank = false;
    appendUtf8(text, cp437ToUnicode(ch));
  }
  return text;
}

// One row as it is read: code page 437 as Unicode, line characters as blanks, runs of
// blanks as one, none at either end.
std::string rowText(const Screen& screen, int row) {
  RowChars chars{};
  for (int column = 1; column <= kColumns; ++column) {
    std::uint8_t& ch = chars[column - 1];
    if (!screen.graphics()) {
      ch = screen.cell(row, column).ch;
    } else if (const std::optional<Cell> letter = screen.graphicsText(row, column)) {
      ch = letter->ch;
    } else {
      ch = ' ';
    }
  }
  return collapsed(chars);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// The selected item where the cursor is: the highlighted run of its row that the cursor
// is in or, without one, the first; the whole row when nothing on it is highlighted.
std::string selectedItem(const Screen& screen) {
  const int row = screen.cursorRow();
  RowChars chars{};
  std::span<const std::uint8_t> first;
  int start = 0;  // the column the highlighted run being read starts in; 0: none
  bool inCursorRun = false;
  for (int column = 1; column <= kColumns + 1; ++column) {
    if (column <= kColumns && lightBackground(screen.cell(row, column))) {
      if (start == 0) start = column;
      chars[column - 1] = screen.cell(row, column).ch;
      inCursorRun = inCursorRun || column == screen.cursorColumn();
      continue;
    }
    if (start != 0) {
      const std::span<const std::uint8_t> run(&chars[start - 1], column - start);
      if (inCursorRun) return collapsed(run);
      if (first.empty()) first = run;
    }
    start = 0;
    inCursorRun = false;
  }
  if (!first.empty()) return collapsed(first);
  return rowText(screen, row);
}

}  // namespace

std::string SpokenScreen::whole() const {
  std::string words = joined({rows_.begin(), rows_.end()});
  if (mode_ == kTextMode) return words;
  return words.empty() ? "A picture. Press any key." : "A picture, with the words:\n" + words + "\nPress any key.";
}

std::optional<std::string> SpokenScreen::update(const Screen& screen) {
  Rows rows;
  for (int row = 1; row <= kRows; ++row) rows[row - 1] = rowText(screen, row);
  Selection selection;
  if (!screen.graphics()) selection = {screen.cursorRow(), selectedItem(screen)};
  const bool newMode = screen.mode() != mode_;
  const bool newText = rows != rows_;
  const bool newSelection = selection != selection_;
  mode_ = screen.mode();
  rows_ = rows;
  selection_ = selection;
  if (!newMode && !newText && !newSelection) return std::nullopt;

  std::vector<int> changed;
  for (int i = 0; i < kRows; ++i) {
    if (rows[i] != base_[i]) changed.push_back(i);
  }
  // Scrolled: every row moved up, but for the last ones, which are new (the row being
  // written when the screen scrolled, and those under it).
  int scrolled = 0;
  for (int by = 1; by <= kMostScrolledRows && scrolled == 0 && changed.size() >= kNewScreenRows; ++by) {
    bool same = true;
    for (int i = 0; i + by + 1 < kRows && same; ++i) same = rows[i] == base_[i + by];
    if (same) scrolled = by;
  }

  const bool newScreen =
      newMode || (newText && (screen.graphics() || (scrolled == 0 && changed.size() >= kNewScreenRows)));
  std::string spoken;
  if (newScreen) {
    spoken = whole();
  } else if (!newText) {
    spoken = selection.item;
  } else if (scrolled > 0) {
    spoken = joined({rows.end() - scrolled - 1, rows.end()});
  } else {
    std::vector<std::string> lines;
    lines.reserve(changed.size());
    for (const int i : changed) lines.push_back(rows[i]);
    spoken = joined(lines);
  }
  if (spoken.empty()) return std::nullopt;
  return spoken;
}

}  // namespace quirk
