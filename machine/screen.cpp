#include "machine/screen.h"

#include <algorithm>
#include <bit>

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
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = kPalette[colors[i]];
}

std::uint8_t wrapColor(int color) { return static_cast<std::uint8_t>(((color % 16) + 16) % 16); }

const std::uint8_t* glyph8x8(std::uint8_t ch) { return &kFont[ch * 8]; }

Screen::Screen() { clear(7, 0); }

void Screen::setMode(int mode) {
  if (mode == mode_) return;
  mode_ = mode;
  cgaBackground_ = 0;
  clear(7, 0);
}

void Screen::setCgaBackground(int color) {
  cgaBackground_ = wrapColor(color);
  touch();
}

const Cell& Screen::cell(int row, int column) const { return cells_[(row - 1) * kColumns + (column - 1)]; }

void Screen::setPixel(int x, int y, int color) {
  if (!onScreen(x, y)) return;
  const auto value = static_cast<std::uint8_t>(mode_ == kCgaMode ? (((color % 4) + 4) % 4) : wrapColor(color));
  std::uint8_t& p = pixels_[y * kWidth + x];
  if (p != value) {
    if (graphicsTextCells_ > 0) forgetDamagedText(x, y, value);
    p = value;
    touch();
  }
}

void Screen::forgetDamagedText(int x, int y, std::uint8_t value) {
  std::optional<Cell>& text = graphicsText_[(y / 8) * kColumns + x / 8];
  if (!text) return;
  // A letter's strokes must stay; a little drawing about it (a ring round it) leaves it
  // readable, a quarter of its cell does not.
  constexpr int kBackgroundDrawnAllowed = 16;
  const int cell = (y / 8) * kColumns + x / 8;
  const bool ink = (glyph8x8(text->ch)[y % 8] & (0x80 >> (x % 8))) != 0;
  if (ink ? value == text->fg : ++textBackgroundDrawn_[cell] <= kBackgroundDrawnAllowed) return;
  text.reset();
  --graphicsTextCells_;
}

void Screen::forgetAllText() {
  if (graphicsTextCells_ == 0) return;
  graphicsText_.fill(std::nullopt);
  graphicsTextCells_ = 0;
}

std::optional<Cell> Screen::graphicsText(int row, int column) const {
  return graphicsText_[(row - 1) * kColumns + (column - 1)];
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
  if (column_ > 1 && column_ + static_cast<int>(text.size()) - 1 > kColumns) newLine(fg, bg);
  for (char c : text) {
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
  if (!text) ++graphicsTextCells_;
  textBackgroundDrawn_[(row - 1) * kColumns + (column - 1)] = 0;
  text = Cell{ch, static_cast<std::uint8_t>(mode_ == kCgaMode ? 3 : wrapColor(fg)), 0};
  touch();
}

void Screen::scrollUp(int fg, int bg) {
  if (graphics()) {
    std::copy(pixels_.begin() + 8 * kWidth, pixels_.end(), pixels_.begin());
    std::fill(pixels_.end() - 8 * kWidth, pixels_.end(), 0);
    std::copy(graphicsText_.begin() + kColumns, graphicsText_.end(), graphicsText_.begin());
    std::fill(graphicsText_.end() - kColumns, graphicsText_.end(), std::nullopt);
    std::copy(textBackgroundDrawn_.begin() + kColumns, textBackgroundDrawn_.end(), textBackgroundDrawn_.begin());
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
    if (bands[y] != 0) renderRow(&frame[static_cast<std::size_t>(y) * kWidth], y, bands[y], shown);
  }
}

void Screen::renderRow(std::uint8_t* out, int y, BandMask bands, const std::array<std::uint8_t, 16>& shown) const {
  for (; bands != 0; bands &= bands - 1) {
    const int x = std::countr_zero(bands) * kBandWidth;
    if (mode_ == kTextMode) {
      const Cell& c = cells_[(y / 8) * kColumns + x / kBandWidth];
      const std::uint8_t line = glyph8x8(c.ch)[y % 8];
      for (int i = 0; i < kBandWidth; ++i) out[x + i] = (line & (0x80 >> i)) != 0 ? c.fg : c.bg;
    } else {
      const std::uint8_t* in = &pixels_[static_cast<std::size_t>(y) * kWidth];
      for (int i = x; i < x + kBandWidth; ++i) out[i] = shown[in[i]];
    }
  }
}

}  // namespace quirk
