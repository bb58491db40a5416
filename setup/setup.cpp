#include "setup/setup.h"

#include <array>

#include "common/biosdata.h"
#include "common/runtime.h"
#include "setup/colorpicker.h"
#include "setup/confirmation.h"
#include "setup/monitorprobe.h"
#include "setup/setupstate.h"
#include "setup/yesno.h"

namespace quirk {
namespace {

constexpr int kQuestionColumn = 5;
constexpr int kChooserColumn = 25;

void startUp(Setup& setup) {
  Runtime& rt = setup.rt;

  // Defaults; monitor and metric start at 0 like every number. Made whole, not assigned
  // field by field over the empty answers.
  setup.settings = Settings{
      .monitor = 0, .sound = 1, .highlightColor = 14, .driveSpec = "A:", .extraFlag = 1, .mouse = 0, .metric = 0};

  rt.keyLabelsOff();
  rt.setScreenMode(1);
  rt.clearScreen();

  setup.setupTitle = "Setup: Quirkomatics";
  setup.titleColumn = 11;
  setup.menuCommand = "PICKER7";
  setup.backgroundColor = 0;

  // An earlier setup, when there is one; without it the defaults stand, unannounced.
  if (openSettings(rt, "SETUP.dat")) readSettings(rt, setup.settings);
}

void writeAt(Runtime& rt, int row, const char* text) {
  rt.locate(row, kQuestionColumn);
  rt.putLine(text);
}

void askMonitor(Setup& setup) {
  Runtime& rt = setup.rt;
  HighlightMenu& menu = setup.menu;

  rt.setColors(11, setup.backgroundColor);
  writeAt(rt, 5, "What type of monitor are you  ");
  writeAt(rt, 6, "using?");
  writeAt(rt, 12, "If you have VGA graphics (or  ");
  writeAt(rt, 13, "higher), choose EGA graphics.");

  menu.itemCount = 3;
  menu.normalFg = 15;
  menu.normalBg = setup.backgroundColor;
  menu.hotkeyColor = setup.settings.highlightColor;
  menu.hotkeyRule = HotkeyRule::eitherCase;
  // Setup's key tone sounds whatever the sound setting says.
  menu.tone = [&rt] { rt.playTone(1000, 1); };
  menu.item(1) = {"Hercules Graphics (HGC) Monitor", 8, "H", 1};
  menu.item(2) = {"Color Graphics (CGA) Monitor", 9, "C", 1};
  menu.item(3) = {"Enhanced Graphics (EGA) Monitor", 10, "E", 1};

  // The stored monitor never counts: the probe preselects.
  setup.settings.monitor = static_cast<float>(monitorProbe(rt));
  menu.selection = static_cast<int>(setup.settings.monitor) + 1;
  if (menu.choose(rt) == -1) exitSetup(setup);
  setup.settings.monitor = static_cast<float>(menu.selection - 1);
}

struct YesNoQuestion {
  int row = 0;
  const char* text = "";
  float Settings::*value = nullptr;
};

void askYesNo(Setup& setup, const YesNoQuestion& question) {
  Runtime& rt = setup.rt;
  float& value = setup.settings.*question.value;

  rt.setColors(11, setup.backgroundColor);
  writeAt(rt, question.row, question.text);

  // Yes for 1; No for 0, and for any other stored value.
  setup.menu.selection = value == 1 ? 1 : 2;
  if (YesNoChooser(setup).choose(question.row, kChooserColumn, 15, setup.backgroundColor) == -1) exitSetup(setup);
  value = static_cast<float>(2 - setup.menu.selection);
}

}  // namespace

void setupProgram(Runtime& rt) {
  Setup setup(rt);
  startUp(setup);
  // A No at the confirmation comes back round, starting from this pass's answers.
  for (;;) {
    runQuestions(setup);
    colorPicker(setup);
    confirmation(setup);
  }
}

void runQuestions(Setup& setup) {
  Runtime& rt = setup.rt;

  // Caps Lock on; no trap holds it, so the user may switch it off again.
  setCapsLock(rt, true);

  rt.setScreenMode(0);
  drawSetupFrame(setup);

  askMonitor(setup);

  // All on the one screen, each answer left showing as the next is asked.
  static constexpr std::array<YesNoQuestion, 3> kQuestions{{
      {15, "Do you use a mouse?", &Settings::mouse},
      {17, "Do you want sound?", &Settings::sound},
      {19, "Use metric units?", &Settings::metric},
  }};
  for (const YesNoQuestion& question : kQuestions) askYesNo(setup, question);
}

void exitSetup(Setup& setup) {
  Runtime& rt = setup.rt;
  setCapsLock(rt, false);
  rt.clearScreen();
  rt.endProgram();
}

}  // namespace quirk
