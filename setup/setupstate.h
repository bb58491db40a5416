#pragma once

#include <string>

#include "common/highlightmenu.h"
#include "common/settings.h"

namespace quirk {

class Runtime;

// What one run of setup shares between its screens: the answers, the chooser's item
// table and selection (the Yes/No chooser reuses both), and the fixed look of its
// screens.
struct Setup {
  explicit Setup(Runtime& runtime) : rt(runtime) {}

  Runtime& rt;
  Settings settings;
  HighlightMenu menu;

  // Set once at start-up.
  std::string setupTitle;
  int titleColumn = 0;
  std::string menuCommand;
  int backgroundColor = 0;
};

// The question sequence, from forcing Caps Lock on to the last yes/no answer; also
// where a No at the confirmation starts again. Esc leaves through exitSetup.
void runQuestions(Setup& setup);

// Caps Lock off, the screen cleared, the program ended.
[[noreturn]] void exitSetup(Setup& setup);

// Clears the screen and draws the frame and title of every setup screen; leaves the
// colours at 14 on the background.
void drawSetupFrame(Setup& setup);

}  // namespace quirk
