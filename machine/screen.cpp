/*
 * Keeps the picture as character cells or as colour numbers, and converts either to PC colours
 * when asked to render. Drawing marks the 8-pixel bands it changed in drawn_ and raises version_,
 * so a front end can redraw just those. In the graphics modes a letter is both pixels and an entry
 * in graphicsText_, and later drawing that spoils the letter drops the entry. graphicsTextCells_
 * counts these entries and lets pixel drawing skip the letter checks while it is 0.
 */
#include "machine/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quirk {
namespace {

constexpr std::uint8_t kFont[256 * 8] = {
#include "generated/font8x8.inc"
};

constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Mode 1, palette 1: light cyan, light magenta, white.
constexpr std::array<int, 4> kCgaPalette1 = {0, 11, 13, 15};

}  // namespace

Rgb pcColor(int color) { return kPalette[wrapColor(color)]; }

const std::array<Rgb, 16>& pcPalette() { return kPalette; }

void toRgb(const ColorFrame& colors, Frame& frame) {
  // The values index the palette unwrapped, so each must already be 0..15.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = kPalette[colors[i]];
}

// The second step lifts negative remainders: -1 gives -1, then 15, and stays 15.
std::uint8_t wrapColor(int color) { return static_cast<std::uint8_t>(((color % 16) + 16) % 16); }

const std::uint8_t* glyph8x8(std::uint8_t ch) { return &kFont[ch * 8]; }

Screen::Screen() { clear(7, 0); }

void Screen::setMode(int mode) {
  if (mode == mode_) return;
  mode_ = mode;
  cgaBackground_ = 0;
  // clear picks cells or pixels by mode_, so the new mode has to be set before it.
  clear(7, 0);
}

void Screen::setCgaBackground(int color) {
  cgaBackground_ = wrapColor(color);
  // Pixels keep colour number 0 and get the background when rendered, so any band may now look
  // different without a pixel having changed.
  drawnEverywhere();
  touch();
}

void Screen::restartDrawnRecord() {
  drawn_.fill(0);
  drawnFrom_ = version_;
}

void Screen::drawnEverywhere() { drawn_.fill(kAllBands); }

void Screen::drawnCell(int row, int column) {
  // The 1 is widened to BandMask because columns go up to 39, beyond the bits of an int.
  for (int y = row * 8; y < row * 8 + 8; ++y) drawn_[y] |= BandMask{1} << column;
}

const Cell& Screen::cell(int row, int column) const { return cells_[(row - 1) * kColumns + (column - 1)]; }

std::uint8_t Screen::storedValue(int color) const {
  return static_cast<std::uint8_t>(mode_ == kCgaMode ? (((color % 4) + 4) % 4) : wrapColor(color));
}

bool Screen::store(std::size_t index, int x, int y, std::uint8_t value) {
  std::uint8_t& p = pixels_[index];
  // A pixel that already holds the value is no change: it neither counts against a letter nor
  // marks a band.
  if (p == value) return false;
  if (graphicsTextCells_ > 0) forgetDamagedText(x, y, value);
  p = value;
  return true;
}

void Screen::setPixel(int x, int y, int color) {
  if (!onScreen(x, y)) return;
  if (store(static_cast<std::size_t>(y) * kWidth + x, x, y, storedValue(color))) {
    drawn_[y] |= BandMask{1} << (x / kBandWidth);
    touch();
  }
}

void Screen::setRowPixels(int y, int x1, int x2, int color) {
  x1 = std::max(x1, 0);
  x2 = std::min(x2, kWidth - 1);
  if (y < 0 || y >= kHeight || x1 > x2) return;
  const std::uint8_t value = storedValue(color);
  std::uint8_t* row = &pixels_[static_cast<std::size_t>(y) * kWidth];
  BandMask changed = 0;
  // A cell at a time: only a cell with a letter needs each pixel looked at.
  for (int x = x1; x <= x2;) {
    const int band = x / kBandWidth;
    // The run is cut at band edges: x 5 to 20 becomes 5..7, 8..15 and 16..20, of which the middle
    // piece alone takes the whole-word path.
    const int end = std::min(x2, band * kBandWidth + kBandWidth - 1);
    if (graphicsTextCells_ > 0 && graphicsText_[(y / 8) * kColumns + band]) {
      for (; x <= end; ++x) {
        if (store(static_cast<std::size_t>(y) * kWidth + x, x, y, value)) changed |= BandMask{1} << band;
      }
      continue;
    }
    // A piece of eight pixels starts on a band edge. The multiplication copies the value into each
    // byte of the word, so one comparison tells whether any of the eight differs.
    if (end - x + 1 == kBandWidth) {
      // A whole band as one word.
      const std::uint64_t pattern = value * 0x0101010101010101ULL;
      std::uint64_t word = 0;
      std::memcpy(&word, row + x, kBandWidth);
      if (word != pattern) {
        std::memcpy(row + x, &pattern, kBandWidth);
        changed |= BandMask{1} << band;
      }
      x = end + 1;
      continue;
    }
    for (; x <= end; ++x) {
      if (row[x] != value) {
        row[x] = value;
        changed |= BandMask{1} << band;
      }
    }
  }
  if (changed != 0) {
    drawn_[y] |= changed;
    touch();
  }
}

void Screen::setColumnPixels(int x, int y1, int y2, int color) {
  y1 = std::max(y1, 0);
  y2 = std::min(y2, kHeight - 1);
  if (x < 0 || x >= kWidth || y1 > y2) return;
  const std::uint8_t value = storedValue(color);
  const BandMask bit = BandMask{1} << (x / kBandWidth);
  bool changed = false;
  for (int y = y1; y <= y2;) {
    const int end = std::min(y2, (y / 8) * 8 + 7);
    // Looked up once per cell. If the letter is forgotten partway down, the remaining calls to
    // forgetDamagedText find no entry and return at once.
    const bool text = graphicsTextCells_ > 0 && graphicsText_[(y / 8) * kColumns + x / kBandWidth].has_value();
    for (; y <= end; ++y) {
      std::uint8_t& p = pixels_[static_cast<std::size_t>(y) * kWidth + x];
      if (p == value) continue;
      if (text) forgetDamagedText(x, y, value);
      p = value;
      drawn_[y] |= bit;
      changed = true;
    }
  }
  if (changed) touch();
}

void Screen::forgetDamagedText(int x, int y, std::uint8_t value) {
  std::optional<Cell>& text = graphicsText_[(y / 8) * kColumns + x / 8];
  if (!text) return;
  // A letter's strokes must stay; a little drawing about it (a ring round it) leaves it
  // readable, a quarter of its cell does not.
  constexpr int kBackgroundDrawnAllowed = 16;
  const int cell = (y / 8) * kColumns + x / 8;
  const bool ink = (glyph8x8(text->ch)[y % 8] & (0x80 >> (x % 8))) != 0;
  // A stroke pixel must keep the letter's ink. Any other pixel adds to the cell's count, so the
  // 16th change is still tolerated and the 17th drops the letter; a pixel changed twice counts
  // twice.
  if (ink ? value == text->fg : ++textBackgroundDrawn_[cell] <= kBackgroundDrawnAllowed) return;
  text.reset();
  --graphicsTextCells_;
  // Its strokes show as what they are now, not as a letter.
  drawnCell(y / 8, x / 8);
}

void Screen::forgetAllText() {
  if (graphicsTextCells_ == 0) return;
  // The background counts are left as they are, since writeCell zeroes a cell's count when it
  // records a letter there.
  graphicsText_.fill(std::nullopt);
  graphicsTextCells_ = 0;
}

void Screen::locate(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void Screen::setCursorVisible(bool visible) {
  if (visible != cursorVisible_) {
    cursorVisible_ = visible;
    touch();
  }
}

void Screen::putText(std::string_view text, int fg, int bg) {
  if (text.empty()) return;
  // From column 38 three characters fit (38 + 3 - 1 = 40) and four move to the next row. At column
  // 1 a long text stays put, as a new row would give it no more room.
  if (column_ > 1 && column_ + static_cast<int>(text.size()) - 1 > kColumns) newLine(fg, bg);
  for (char c : text) {
    // The wrap waits for the next character, which is why column_ may rest at 41 after a full row.
    if (column_ > kColumns) newLine(fg, bg);
    writeCell(row_, column_, static_cast<std::uint8_t>(c), fg, bg);
    ++column_;
  }
}

void Screen::newLine(int fg, int bg) {
  column_ = 1;
  if (row_ == kRows) {
    scrollUp(fg, bg);
  } else {
    ++row_;
  }
}

void Screen::clear(int fg, int bg) {
  forgetAllText();
  drawnEverywhere();
  if (graphics()) {
    pixels_.fill(0);
  } else {
    cells_.fill(Cell{' ', wrapColor(fg), wrapColor(bg)});
  }
  row_ = 1;
  column_ = 1;
  touch();
}

void Screen::writeCell(int row, int column, std::uint8_t ch, int fg, int bg) {
  drawnCell(row - 1, column - 1);
  if (!graphics()) {
    cells_[(row - 1) * kColumns + (column - 1)] = Cell{ch, wrapColor(fg), wrapColor(bg)};
    touch();
    return;
  }
  // Graphics text: mode 1 always draws in colour 3; the cell's background is colour 0.
  const int ink = mode_ == kCgaMode ? 3 : fg;
  const std::uint8_t* g = glyph8x8(ch);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = (g[y] & (0x80 >> x)) != 0;
      setPixel((column - 1) * 8 + x, (row - 1) * 8 + y, on ? ink : 0);
    }
  }
  std::optional<Cell>& text = graphicsText_[(row - 1) * kColumns + (column - 1)];
  // Looked at after the pixels are drawn, because drawing over an old letter may have forgotten it
  // and lowered the count. A letter still recorded is replaced without being counted again.
  if (!text) ++graphicsTextCells_;
  // Drawing the glyph may itself have added to the old letter's count, so the new one starts from
  // 0.
  textBackgroundDrawn_[(row - 1) * kColumns + (column - 1)] = 0;
  // The ink is kept in the form storedValue gives the pixels, because forgetDamagedText compares
  // the two directly.
  text = Cell{ch, static_cast<std::uint8_t>(mode_ == kCgaMode ? 3 : wrapColor(fg)), 0};
  touch();
}

void Screen::scrollUp(int fg, int bg) {
  drawnEverywhere();
  if (graphics()) {
    // Moves everything up by one text row, 8 pixel rows. The ranges overlap, which a forward copy
    // allows because the destination starts first.
    std::copy(pixels_.begin() + 8 * kWidth, pixels_.end(), pixels_.begin());
    std::fill(pixels_.end() - 8 * kWidth, pixels_.end(), 0);
    std::copy(graphicsText_.begin() + kColumns, graphicsText_.end(), graphicsText_.begin());
    std::fill(graphicsText_.end() - kColumns, graphicsText_.end(), std::nullopt);
    std::copy(textBackgroundDrawn_.begin() + kColumns, textBackgroundDrawn_.end(), textBackgroundDrawn_.begin());
    // The letters of the top row are gone, so the entries are counted afresh.
    graphicsTextCells_ = static_cast<int>(
        std::count_if(graphicsText_.begin(), graphicsText_.end(), [](const auto& text) { return text.has_value(); }));
  } else {
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', wrapColor(fg), wrapColor(bg)});
  }
  touch();
}

std::uint8_t Screen::shownColor(std::uint8_t value) const {
  if (mode_ != kCgaMode) return wrapColor(value);
  const int p = value % 4;
  return static_cast<std::uint8_t>(p == 0 ? cgaBackground_ : kCgaPalette1[p]);
}

std::array<std::uint8_t, 16> Screen::shownColors() const {
  std::array<std::uint8_t, 16> shown{};
  for (int value = 0; value < 16; ++value) shown[value] = shownColor(static_cast<std::uint8_t>(value));
  return shown;
}

void Screen::render(Frame& frame) const {
  // Worked out once per frame, so that each pixel costs a table lookup rather than a mode test.
  const std::array<std::uint8_t, 16> shown = shownColors();
  std::array<std::uint8_t, kWidth> row{};
  for (int y = 0; y < kHeight; ++y) {
    renderRow(row.data(), y, kAllBands, shown);
    for (int x = 0; x < kWidth; ++x) frame[static_cast<std::size_t>(y) * kWidth + x] = kPalette[row[x]];
  }
}

void Screen::render(ColorFrame& frame, const Bands& bands) const {
  const std::array<std::uint8_t, 16> shown = shownColors();
  for (int y = 0; y < kHeight; ++y) {
    // Rows and bands that are not marked keep what the caller's frame already held.
    if (bands[y] != 0) renderRow(&frame[static_cast<std::size_t>(y) * kWidth], y, bands[y], shown);
  }
}

void Screen::renderRow(std::uint8_t* out, int y, BandMask bands, const std::array<std::uint8_t, 16>& shown) const {
  // Clearing the lowest set bit each time visits just the marked bands: with bits 3 and 5 set, x
  // is 24 and then 40.
  for (; bands != 0; bands &= bands - 1) {
    const int x = std::countr_zero(bands) * kBandWidth;
    if (mode_ == kTextMode) {
      const Cell& c = cells_[(y / 8) * kColumns + x / kBandWidth];
      const std::uint8_t line = glyph8x8(c.ch)[y % 8];
      // Cell colours were wrapped when written, so they go out directly, without the shown table.
      for (int i = 0; i < kBandWidth; ++i) out[x + i] = (line & (0x80 >> i)) != 0 ? c.fg : c.bg;
    } else {
      const std::uint8_t* in = &pixels_[static_cast<std::size_t>(y) * kWidth];
      for (int i = x; i < x + kBandWidth; ++i) out[i] = shown[in[i]];
    }
  }
}

}  // namespace quirk
