#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/terminal/terminal.h"

namespace quirk {

// The environment values that tell what kind of terminal we are in.
struct TerminalEnvironment {
  std::string term;          // TERM
  std::string colorTerm;     // COLORTERM
  bool inTmux = false;       // TMUX set
  bool inScreen = false;     // STY set
  bool kittyWindow = false;  // KITTY_WINDOW_ID set
  bool vte = false;          // VTE_VERSION set (GNOME Terminal and friends)
  bool alacritty = false;    // ALACRITTY_WINDOW_ID or ALACRITTY_SOCKET set
  std::string termProgram;   // TERM_PROGRAM

  static TerminalEnvironment fromProcess();
};

// Whether the terminal draws DEC double-width lines (ESC # 6): xterm-like terminals do;
// multiplexers, the Linux console and the emulators known to ignore them do not.
bool drawsDoubleWidthLines(const TerminalEnvironment& env);

// 24-bit colour as announced by COLORTERM.
bool hasTrueColor(const TerminalEnvironment& env);

// Whether the graphics protocol is decided by the environment alone: inside a
// multiplexer always symbols, kitty by its own variables. Empty when the terminal must
// be asked (Primary DA) whether it draws sixels.
std::optional<TerminalGraphics> graphicsFromEnvironment(const TerminalEnvironment& env);

// A Primary Device Attributes reply (ESC [ ? 62 ; 4 ; 22 c) lists attribute 4: sixel.
bool deviceAttributesListSixel(std::string_view reply);

}  // namespace quirk
