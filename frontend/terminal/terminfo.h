#pragma once

#include <string>

namespace quirk {

// The few strings we take from the terminal's terminfo entry.
struct TerminfoStrings {
  std::string enterAlternateScreen;  // smcup
  std::string leaveAlternateScreen;  // rmcup
  bool found = false;
};

// Looks the terminal up in the terminfo database; `found` is false when TERM is unknown.
TerminfoStrings lookUpTerminfo(int fd);

}  // namespace quirk
