#include "frontend/terminal/terminfo.h"

// ncurses' terminfo layer; term.h defines many short macros, so it stays in this file.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdint>

namespace quirk {
namespace {

bool isString(const char* capability) {
  // tigetstr answers (char*)-1 for a name that is not a string capability.
  return capability != nullptr && reinterpret_cast<std::intptr_t>(capability) != -1;
}

// Drops terminfo padding ($<5>), which only slow terminals need.
std::string withoutPadding(const char* capability) {
  std::string text;
  if (!isString(capability)) return text;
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

std::string stringCapability(const char* name) { return withoutPadding(tigetstr(const_cast<char*>(name))); }
bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }
int number(const char* name) { return tigetnum(const_cast<char*>(name)); }

}  // namespace

TerminfoEntry lookUpTerminfo(const char* term) {
  TerminfoEntry entry;
  int error = 0;
  // The descriptor only serves the size, which we ask for ourselves.
  if (setupterm(const_cast<char*>(term), STDOUT_FILENO, &error) != OK) return entry;
  entry.found = true;
  entry.enterAlternateScreen = stringCapability("smcup");
  entry.leaveAlternateScreen = stringCapability("rmcup");
  entry.cursorAddressing = isString(tigetstr(const_cast<char*>("cup")));
  entry.colors = number("colors");
  // RGB may be a flag, a number or a string (bits per colour); Tc is tmux's own flag.
  entry.directColor = flag("RGB") || flag("Tc") || number("RGB") > 0 || isString(tigetstr(const_cast<char*>("RGB")));
  entry.alternateCharset = {stringCapability("acsc"), stringCapability("smacs"), stringCapability("rmacs")};
  del_curterm(cur_term);
  return entry;
}

}  // namespace quirk
