#pragma once

#include <string>

#include "frontend/terminal/charset.h"

namespace quirk {

// What we take from the terminal's terminfo entry.
struct TerminfoEntry {
  bool found = false;                 // false when TERM is unknown
  std::string enterAlternateScreen;   // smcup
  std::string leaveAlternateScreen;   // rmcup
  bool cursorAddressing = true;       // cup: a dumb terminal has none
  int colors = -1;                    // colors, -1 when not given
  bool directColor = false;           // the RGB capability, or tmux's Tc
  AlternateCharset alternateCharset;  // acsc, smacs, rmacs
};

// Looks the terminal up in the terminfo database: TERM's entry, or the named one.
TerminfoEntry lookUpTerminfo(const char* term = nullptr);

}  // namespace quirk
