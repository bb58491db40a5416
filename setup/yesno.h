#pragma once

namespace quirk {

struct Setup;

// Setup's horizontal " Yes " / " No " pair, to the right of a question the caller has
// written. It keeps its two items in entries 1 and 2 of the setup's HighlightMenu
// table, each with its column, and shares the menu's selection: 1 Yes, 2 No on entry;
// 1, 2 or -1 for Esc on return.
class YesNoChooser final {
 public:
  explicit YesNoChooser(Setup& setup) : setup_(setup) {}

  // Asks on the row with " Yes " at the column and " No " six columns on; returns the
  // selection. The colours are normalFg on normalBg afterwards.
  int choose(int row, int column, int normalFg, int normalBg);

 private:
  void drawPair();
  void drawItem(int item, bool selected);

  Setup& setup_;
  int row_ = 0;
  int normalFg_ = 15;
  int normalBg_ = 0;
  bool answered_ = false;  // a letter key decided the answer
};

}  // namespace quirk
