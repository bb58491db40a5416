#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/terminal/escapes.h"
#include "frontend/terminal/terminal.h"

namespace quirk {

// The environment values that tell what kind of terminal we are in.
struct TerminalEnvironment {
  std::string term;               // TERM
  std::string colorTerm;          // COLORTERM
  bool inTmux = false;            // TMUX set
  bool inScreen = false;          // STY set
  bool kittyWindow = false;       // KITTY_WINDOW_ID set
  bool vte = false;               // VTE_VERSION set (GNOME Terminal and friends)
  int vteVersion = 0;             // its value, e.g. 7600 for 0.76
  bool alacritty = false;         // ALACRITTY_WINDOW_ID or ALACRITTY_SOCKET set
  bool konsole = false;           // KONSOLE_VERSION set
  bool windowsTerminal = false;   // WT_SESSION set
  std::string termProgram;        // TERM_PROGRAM
  std::string codeset = "UTF-8";  // the character set of the locale (LC_ALL, LC_CTYPE, LANG)

  static TerminalEnvironment fromProcess();
};

// Whether the terminal draws DEC double-width lines (ESC # 6): xterm-like terminals do;
// multiplexers, the Linux console and the emulators known to ignore them do not.
bool drawsDoubleWidthLines(const TerminalEnvironment& env);

// Whether a clear leaves the cells in the background in force: tmux does that for its
// panes whatever its terminfo says (it lists no bce, since the terminal tmux itself draws
// on may lack it). GNU screen does not unless set up to, so it is not counted.
bool clearKeepsBackground(const TerminalEnvironment& env);

struct TerminfoEntry;

// The colours to send, first match:
// 1. inside tmux (TMUX) or GNU screen (STY): 24-bit where terminfo says so for TERM, else
//    the 16 named ones (tmux's until it answers that its client's terminal has RGB, see
//    TmuxQuery); COLORTERM inside a multiplexer tells of the terminal it was started
//    from, not of the multiplexer;
// 2. COLORTERM truecolor or 24bit: 24-bit;
// 3. terminfo's RGB or Tc, or colors of 2^24 or more: 24-bit;
// 4. emulators that draw 24-bit colour and say who they are (kitty, VTE 0.36 and later,
//    Konsole, iTerm2, WezTerm, Alacritty, ghostty, Windows Terminal): 24-bit;
// 5. the Linux console (TERM linux...): the 16 named colours on its 8 backgrounds;
// 6. otherwise the 16 named colours.
ColorDepth colorDepth(const TerminalEnvironment& env, const TerminfoEntry& terminfo);
// Whether tmux is to be asked (rule 1).
bool asksTmuxForColor(const TerminalEnvironment& env, const TerminfoEntry& terminfo);

// Whether the graphics protocol is decided by the environment alone: inside a
// multiplexer always symbols, kitty by its own variables. Empty when the terminal must
// be asked (Primary DA) whether it draws sixels.
std::optional<TerminalGraphics> graphicsFromEnvironment(const TerminalEnvironment& env);

// A Primary Device Attributes reply (ESC [ ? 62 ; 4 ; 22 c) lists attribute 4: sixel.
bool deviceAttributesListSixel(std::string_view reply);

}  // namespace quirk
