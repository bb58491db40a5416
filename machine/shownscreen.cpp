/*
 * Finds which bands of a screen differ from the copy kept of the last one shown, renders just
 * those, then brings the copy up to date. The comparison has to run first, since update then
 * overwrites the state it reads.
 */
#include "machine/shownscreen.h"

#include <cstring>

namespace quirk {

Bands ShownScreen::changedBands(const Screen& screen) const {
  Bands changed{};
  if (!known_ || screen.mode() != mode_ || (screen.graphics() && screen.shownColors() != colors_)) {
    changed.fill(kAllBands);
    return changed;
  }
  if (screen.graphics()) {
    for (int y = 0; y < kHeight; ++y) {
      const std::uint8_t* now = screen.pixelRow(y);
      const std::uint8_t* was = &pixels_[static_cast<std::size_t>(y) * kWidth];
      if (std::memcmp(now, was, kWidth) == 0) continue;
      for (int band = 0; band < kBands; ++band) {
        const int x = band * kBandWidth;
        if (std::memcmp(now + x, was + x, kBandWidth) != 0) changed[y] |= BandMask{1} << band;
      }
    }
    return changed;
  }
  for (int row = 0; row < kRows; ++row) {
    BandMask columns = 0;
    for (int column = 0; column < kColumns; ++column) {
      if (screen.cell(row + 1, column + 1) != cells_[row * kColumns + column]) columns |= BandMask{1} << column;
    }
    // One mask serves all eight pixel rows of a text row: counting from 0, a changed cell in row
    // 2, column 5 sets bit 5 for y 16 to 23.
    for (int y = row * 8; y < row * 8 + 8; ++y) changed[y] = columns;
  }
  return changed;
}

void ShownScreen::update(const Screen& screen, ColorFrame& frame, Bands& changed) {
  const Bands bands = changedBands(screen);
  screen.render(frame, bands);
  // Marks are added to those already there, so bands from earlier calls stay marked until the
  // caller clears them.
  for (int y = 0; y < kHeight; ++y) changed[y] |= bands[y];

  known_ = true;
  mode_ = screen.mode();
  colors_ = screen.shownColors();
  if (screen.graphics()) {
    for (int y = 0; y < kHeight; ++y) {
      // A row with no changed band already equals its copy.
      if (bands[y] != 0) std::memcpy(&pixels_[static_cast<std::size_t>(y) * kWidth], screen.pixelRow(y), kWidth);
    }
  } else {
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column)
        cells_[row * kColumns + column] = screen.cell(row + 1, column + 1);
    }
  }
}

}  // namespace quirk
