#include <array>
#include <cmath>
#include <string>

#include "common/biosdata.h"
#include "common/highlightmenu.h"
#include "common/runtime.h"
#include "menu/picker7.h"

namespace quirk {
namespace {

const std::string kMenuTitle = "Quirkomatics, V3.01";

struct Activity {
  const char* title;
  const char* program;
};

constexpr std::array<Activity, 4> kActivities = {{
    {"Pendulum", "p1"},
    {"Optics", "p2"},
    {"Rocket Sled", "p3"},
    {"Kite Flight", "p4"},
}};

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
  return (rounded >= 1 && rounded <= 5) ? static_cast<int>(rounded) : 1;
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
  for (int k = 1; k <= 4; ++k) {
    const std::string title = kActivities[k - 1].title;
    chooser.item(k) = MenuItem{title, static_cast<std::int16_t>(k + 13), title.substr(0, 1), 1};
  }
  chooser.item(5) = MenuItem{"Exit Menu Program", 19, "E", 1};
  chooser.itemCount = 5;
  chooser.normalFg = 15;
  chooser.normalBg = menuBackground;
  chooser.hotkeyColor = menu.block.highlightColor;
  chooser.selection = initialSelection(menu.block.lastChoice);
  chooser.hotkeyRule = HotkeyRule::exact;
  chooser.tone = [&menu] { menu.beep(1000, 50); };
  chooser.choose(rt);

  menu.block.lastChoice = static_cast<float>(chooser.selection);
  const int choice = chooser.selection == -1 ? 5 : chooser.selection;
  if (choice >= 1 && choice <= 4) rt.chainTo(kActivities[choice - 1].program, menu.block.encode());

  // Exit: Caps Lock off; the menu stays on the screen.
  setCapsLock(rt, false);
  rt.endProgram();
}

}  // namespace quirk
