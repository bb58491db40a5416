#pragma once

#include <array>
#include <cstdint>

#include "machine/screen.h"

namespace quirk {

// What a front end last drew of a screen, so that it draws again only what changed:
// the bands whose colour numbers, or whose cells in text mode, differ, or everything
// after a mode or palette change.
class ShownScreen final {
 public:
  // Renders into `frame` what of `screen` changed since the last call (all of it the
  // first time), marks those bands in `changed`, and remembers the screen as shown.
  void update(const Screen& screen, ColorFrame& frame, Bands& changed);
  // The next update renders everything.
  void forget() { known_ = false; }

 private:
  Bands changedBands(const Screen& screen) const;

  bool known_ = false;
  int mode_ = kTextMode;
  std::array<std::uint8_t, 16> colors_{};  // the PC colour shown for each colour number
  std::array<std::uint8_t, kWidth * kHeight> pixels_{};
  std::array<Cell, kRows * kColumns> cells_{};
};

}  // namespace quirk
