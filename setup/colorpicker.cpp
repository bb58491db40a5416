#include "setup/colorpicker.h"

#include <string>

#include "common/runtime.h"
#include "setup/setupstate.h"

namespace quirk {
namespace {

constexpr char kUpArrow = 24;
constexpr char kDownArrow = 25;

// The picked colour as the letter H looks on a chooser's bar and beside it. The 20
// blanks under each bar clear the digit a two-digit number leaves behind.
void drawSampleBars(Setup& setup) {
  Runtime& rt = setup.rt;
  const int background = setup.backgroundColor;
  const int color = setup.settings.highlightColor;
  // The user counts colours from 1.
  const std::string text = "Highlight Color " + std::to_string(color + 1);
  const std::string blanks(20, ' ');

  struct Bar {
    int row = 0;
    int textFg = 0;
    int barBg = 0;
  };
  const Bar bars[] = {{10, background, 15}, {11, 15, background}};
  for (const Bar& bar : bars) {
    rt.setColors(bar.textFg, bar.barBg);
    rt.locate(bar.row, 10);
    rt.putText(blanks);
    rt.locate(bar.row, 11);
    rt.putText(text);
    rt.setColors(color, bar.barBg);
    rt.locate(bar.row, 11);
    rt.putText("H");
  }
}

// Up and down wrap round the 16 colours. A stored colour outside them is stepped from
// as it is, and comes back into range at the first wrap.
int steppedColor(int color, int scanCode) {
  if (scanCode == scan::kUp) return color + 1 > 15 ? 0 : color + 1;
  if (scanCode == scan::kDown) return color - 1 < 0 ? 15 : color - 1;
  return color;
}

}  // namespace

void colorPicker(Setup& setup) {
  Runtime& rt = setup.rt;

  drawSetupFrame(setup);
  rt.setColors(11, setup.backgroundColor);
  const std::string arrows{kUpArrow, kDownArrow};
  const std::string instructions[] = {
      "Choose menu selection highlight ",
      "color. Use cursor keys (" + arrows + ") to",
      "change color. Press <Enter> when ",
      "color is acceptable.",
  };
  int row = 5;
  for (const std::string& line : instructions) {
    rt.locate(row++, 5);
    rt.putLine(line);
  }

  for (;;) {
    drawSampleBars(setup);

    // Every key sounds, before it is looked at; an ordinary key leaves the bars alone,
    // any cursor key redraws them, changed or not.
    std::string key;
    do {
      rt.drainKeys();
      key = rt.waitKey();
      rt.playTone(1000, 1);
      if (keyCharacter(key) == key::kEnter) return;
      if (keyCharacter(key) == key::kEsc) exitSetup(setup);
    } while (keyCharacter(key) != '\0');

    const std::uint8_t scanCode = keyScanCode(key);
    setup.settings.highlightColor = static_cast<std::int16_t>(steppedColor(setup.settings.highlightColor, scanCode));
  }
}

}  // namespace quirk
