#include <cmath>
#include <string>

#include "common/biosdata.h"
#include "common/highlightmenu.h"
#include "common/runtime.h"
#include "menu/activities.h"
#include "menu/picker7.h"

namespace quirk {
namespace {

const std::string kMenuTitle = "Quirkomatics, V3.01";

// The items stand one a row from row 14, the Exit item a row below the last activity;
// the chooser's table and the frame (its bottom line on row 23) must hold them.
constexpr int kFirstItemRow = 14;
constexpr int kItemCount = static_cast<int>(kActivities.size()) + 1;
constexpr int kExitItem = kItemCount;
constexpr int kExitRow = kFirstItemRow + kItemCount;
static_assert(kItemCount <= HighlightMenu::kCapacity, "more activities than the chooser's table holds");
static_assert(kExitRow <= 22, "more activities than the menu's frame holds");

std::string repeat(int count, char ch) { return std::string(static_cast<std::size_t>(count), ch); }

void putAt(Runtime& rt, int row, int column, const std::string& text) {
  rt.locate(row, column);
  rt.putText(text);
}

void drawFrame(Runtime& rt) {
  putAt(rt, 1, 1, "\xC9" + repeat(38, '\xCD') + "\xBB");
  for (int row = 2; row <= 22; ++row) {
    putAt(rt, row, 1, "\xBA");
    putAt(rt, row, 40, "\xBA");
  }
  putAt(rt, 10, 1, "\xCC" + repeat(38, '\xCD') + "\xB9");
  putAt(rt, 23, 1, "\xC8" + repeat(38, '\xCD') + "\xBC");
}

void drawTitleBox(Runtime& rt) {
  putAt(rt, 2, 3, "\xDA" + repeat(34, '\xC4') + "\xBF");
  for (int row = 3; row <= 8; ++row) putAt(rt, row, 3, "\xB3" + repeat(34, ' ') + "\xB3");
  putAt(rt, 9, 3, "\xC0" + repeat(34, '\xC4') + "\xD9");
}

// The choice is a whole number, rounded as a real becomes one; a lastChoice from the
// block that is no menu item opens the menu on the first item.
int initialSelection(float lastChoice) {
  const float rounded = std::nearbyint(lastChoice);
  return (rounded >= 1 && rounded <= kItemCount) ? static_cast<int>(rounded) : 1;
}

}  // namespace

void mainMenu(Menu& menu) {
  Runtime& rt = menu.rt;
  const int menuBackground = 0;

  rt.setScreenMode(0);
  rt.setColors(12, menuBackground);
  rt.clearScreen();
  drawFrame(rt);

  rt.setColors(15, 1);
  drawTitleBox(rt);
  rt.setColors(14, 1);
  putAt(rt, 4, static_cast<int>(std::floor((40 - static_cast<int>(kMenuTitle.size())) * 0.5 + 1)), kMenuTitle);
  rt.setColors(11, 1);
  putAt(rt, 6, 13, "Freely shareable");
  putAt(rt, 7, 7, "A disk of science activities");

  rt.setColors(11, menuBackground);
  putAt(rt, 12, 6, "Make Your Choice:");

  HighlightMenu chooser;
  for (int k = 1; k < kExitItem; ++k) {
    const std::string title(kActivities[static_cast<std::size_t>(k - 1)].title);
    chooser.item(k) = MenuItem{title, static_cast<std::int16_t>(kFirstItemRow + k - 1), title.substr(0, 1), 1};
  }
  chooser.item(kExitItem) = MenuItem{"Exit Menu Program", kExitRow, "E", 1};
  chooser.itemCount = kItemCount;
  chooser.normalFg = 15;
  chooser.normalBg = menuBackground;
  chooser.hotkeyColor = menu.block.highlightColor;
  chooser.selection = initialSelection(menu.block.lastChoice);
  chooser.hotkeyRule = HotkeyRule::exact;
  chooser.tone = [&menu] { menu.beep(1000, 50); };
  chooser.choose(rt);

  menu.block.lastChoice = static_cast<float>(chooser.selection);
  const int choice = chooser.selection == -1 ? kExitItem : chooser.selection;
  if (choice >= 1 && choice < kExitItem) {
    rt.chainTo(kActivities[static_cast<std::size_t>(choice - 1)].program, menu.block.encode());
  }

  // Exit: Caps Lock off; the menu stays on the screen.
  setCapsLock(rt, false);
  rt.endProgram();
}

}  // namespace quirk
