#include "menu/picker7.h"

#include "common/biosdata.h"
#include "common/runtime.h"
#include "common/settings.h"

namespace quirk {
namespace {

// Put back by the trap whenever the Caps Lock key switches Caps Lock off, so that
// letter keys keep giving the capital hotkeys.
void capsLockHandler(Runtime& rt) { setCapsLock(rt, true); }

}  // namespace

void picker7(Runtime& rt) {
  Menu menu(rt);
  if (rt.chainedBlock()) menu.block = SharedBlock::decode(*rt.chainedBlock());
  menuStartup(menu);
}

void menuStartup(Menu& menu) {
  Runtime& rt = menu.rt;

  // Prepare the screen.
  rt.keyLabelsOff();
  rt.setScreenMode(1);
  rt.clearScreen();

  // Keep Caps Lock on for the whole run.
  rt.trapCapsLockKey([&rt] { capsLockHandler(rt); });
  setCapsLock(rt, true);

  // A return from an activity goes straight to the menu, with the block it brought.
  if (menu.block.lastChoice != 0) mainMenu(menu);

  // First start: load the settings into the block.
  menu.block.lastChoice = 1;
  if (!openSettings(rt, "setup.dat")) missingSettingsScreen(menu);
  Settings settings;
  readSettings(rt, settings);
  menu.block.monitor = settings.monitor;
  menu.block.sound = settings.sound;
  menu.block.highlightColor = settings.highlightColor;
  menu.block.driveSpec = settings.driveSpec;
  menu.block.extraFlag = settings.extraFlag;
  menu.mouse = settings.mouse;
  menu.block.metric = settings.metric;

  showIntroNotice(menu);
  showSplash(menu);
  mainMenu(menu);
}

void missingSettingsScreen(Menu& menu) {
  Runtime& rt = menu.rt;
  rt.setScreenMode(0);
  rt.setColors(11, 0);
  rt.clearScreen();
  rt.putLine("");
  rt.putLine("");
  rt.putLine("      No setup data file is found.");
  rt.putLine("      Press any key to run setup");
  rt.putLine("      program.");
  rt.drainKeys();
  rt.waitKey();
  menu.beep(1000, 50);
  rt.chainTo("setup");
}

}  // namespace quirk
