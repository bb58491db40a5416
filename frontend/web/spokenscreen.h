#pragma once

#include <array>
#include <optional>
#include <string>

#include "machine/screen.h"

namespace quirk {

// The screen as a screen reader hears it, for the page's live region.
//
// What changed since the last key is read: a new screen whole, row by row, without the
// frame's line and block characters; a row or two (a line typed at the prompt, a report
// and the prompt under it) alone; and when only the selection moved (the cursor, parked
// on the selected item, went to another row, or the highlight bar to another item of its
// row) the item. A graphics screen is a picture: the words drawn on it, and what it
// waits for.
class SpokenScreen {
 public:
  // A key reached the machine: what follows is heard against the screen before it.
  void keyPressed() { base_ = rows_; }
  // What to read out after the screen changed; nothing when it sounds the same.
  std::optional<std::string> update(const Screen& screen);

 private:
  using Rows = std::array<std::string, kRows>;
  // The cursor's row and the highlighted item on it; row 0 on a graphics screen.
  struct Selection {
    int row = 0;
    std::string item;
    bool operator==(const Selection&) const = default;
  };
  std::string whole() const;

  int mode_ = -1;
  Rows rows_{};  // as last presented
  Rows base_{};  // as presented before the last key
  Selection selection_;
};

}  // namespace quirk
