#include "setup/yesno.h"

#include <algorithm>
#include <string>

#include "common/runtime.h"
#include "setup/setupstate.h"

namespace quirk {
namespace {

constexpr int kItemGap = 6;  // " No " starts this far right of " Yes "

}  // namespace

int YesNoChooser::choose(int row, int column, int normalFg, int normalBg) {
  Runtime& rt = setup_.rt;
  HighlightMenu& menu = setup_.menu;
  row_ = row;
  normalFg_ = normalFg;
  normalBg_ = normalBg;
  answered_ = false;

  menu.item(1).text = " Yes ";
  menu.item(1).column = static_cast<std::int16_t>(column);
  menu.item(2).text = " No ";
  menu.item(2).column = static_cast<std::int16_t>(column + kItemGap);
  drawPair();

  for (;;) {
    rt.drainKeys();
    const std::string key = rt.waitKey();

    // A letter answers at once; drawing the pair then sounds the tone.
    if (key == "N" || key == "n" || key == "Y" || key == "y") {
      menu.selection = key == "Y" || key == "y" ? 1 : 2;
      answered_ = true;
      drawPair();
      return menu.selection;
    }

    const char c = keyCharacter(key);
    if (c == key::kEnter || c == key::kEsc) {
      if (c == key::kEsc) menu.selection = -1;
      rt.setColors(normalFg_, normalBg_);
      rt.playTone(1000, 1);
      return menu.selection;
    }
    const std::uint8_t scanCode = keyScanCode(key);
    if (scanCode != scan::kLeft && scanCode != scan::kRight) continue;
    // The cursor keys' tone is two ticks long; at either end the item is redrawn in place.
    rt.playTone(1000, 2);
    drawItem(menu.selection, false);
    menu.selection = scanCode == scan::kLeft ? std::max(menu.selection - 1, 1) : std::min(menu.selection + 1, 2);
    drawItem(menu.selection, true);
  }
}

void YesNoChooser::drawPair() {
  const int selected = setup_.menu.selection;
  drawItem(selected, true);
  drawItem(selected == 1 ? 2 : 1, false);
  if (answered_) {
    setup_.rt.setColors(normalFg_, normalBg_);
    setup_.rt.playTone(1000, 1);
  }
}

// The selected look is the bar: the text in normalBg on normalFg. The hotkey letter is
// the item's second character, in the highlight colour on the item's background.
void YesNoChooser::drawItem(int item, bool selected) {
  Runtime& rt = setup_.rt;
  const MenuItem& entry = setup_.menu.item(item);
  const int textFg = selected ? normalBg_ : normalFg_;
  const int textBg = selected ? normalFg_ : normalBg_;

  rt.setColors(textFg, textBg);
  rt.locate(row_, entry.column);
  rt.putText(entry.text);
  rt.setColors(setup_.settings.highlightColor, textBg);
  rt.locate(row_, entry.column + 1);
  rt.putText(entry.text.substr(1, 1));
}

}  // namespace quirk
