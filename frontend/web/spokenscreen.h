#pragma once

#include <array>
#include <optional>
#include <string>

#include "machine/screen.h"

namespace quirk {

// The screen as a screen reader hears it, for the page's live region.
//
// A new screen is read whole, row by row, without the frame's line and block
// characters; a change to a row or two (a line typed at the prompt, a message under it)
// reads those rows; when only the selection moves (the cursor, parked on the selected
// item, goes to another row, or the highlight bar to another item of its row) the item
// is read. A graphics screen is a picture: the words drawn on it, and what it waits for.
class SpokenScreen {
 public:
  // What to read out after the screen changed; nothing when it sounds the same.
  std::optional<std::string> update(const Screen& screen);

  // One row as it is read: code page 437 as Unicode, line characters as blanks, runs of
  // blanks as one, none at either end.
  static std::string rowText(const Screen& screen, int row);

 private:
  std::string whole() const;

  int mode_ = -1;
  std::array<std::string, kRows> rows_{};
  std::string selection_;  // the cursor's row and the highlighted item on it
};

}  // namespace quirk
