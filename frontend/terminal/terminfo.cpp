#include "frontend/terminal/terminfo.h"

// ncurses' terminfo layer; term.h defines many short macros, so it stays in this file.
#include <curses.h>
#include <term.h>

#include <cstdint>

namespace quirk {
namespace {

// Drops terminfo padding ($<5>), which only slow terminals need.
std::string withoutPadding(const char* capability) {
  std::string text;
  // tigetstr answers (char*)-1 for a name that is not a string capability.
  if (capability == nullptr || reinterpret_cast<std::intptr_t>(capability) == -1) return text;
  for (const char* p = capability; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      while (*p != '\0' && *p != '>') ++p;
      if (*p == '\0') break;
      continue;
    }
    text += *p;
  }
  return text;
}

}  // namespace

TerminfoStrings lookUpTerminfo(int fd) {
  TerminfoStrings strings;
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return strings;
  strings.found = true;
  strings.enterAlternateScreen = withoutPadding(tigetstr(const_cast<char*>("smcup")));
  strings.leaveAlternateScreen = withoutPadding(tigetstr(const_cast<char*>("rmcup")));
  del_curterm(cur_term);
  return strings;
}

}  // namespace quirk
