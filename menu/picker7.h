#pragma once

#include "common/sharedblock.h"
#include "menu/feedbackbeep.h"

namespace quirk {

class Runtime;

// One run of the menu program: the shared block and the one settings value kept
// outside it.
struct Menu {
  explicit Menu(Runtime& runtime) : rt(runtime), beep(runtime, block.sound) {}

  Runtime& rt;
  SharedBlock block;
  float mouse = 0;  // read with the settings, never handed on
  FeedbackBeep beep;
};

// The program entry: menuStartup.
void picker7(Runtime& rt);

void menuStartup(Menu& menu);
[[noreturn]] void missingSettingsScreen(Menu& menu);
void showIntroNotice(Menu& menu);
void showSplash(Menu& menu);
[[noreturn]] void mainMenu(Menu& menu);

}  // namespace quirk
