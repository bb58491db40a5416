/*
 * Turns environment variables, the locale and terminfo into the drawing choices for the terminal.
 * fromProcess() takes one snapshot, and the other functions judge that snapshot alone, so tests
 * can pass in a made-up environment. The decisions look for tmux and screen first, because
 * variables inherited from the terminal outside would otherwise describe the wrong one. Where the
 * environment can't settle the graphics, the result is empty and the terminal's own reply goes
 * through deviceAttributesListSixel().
 */
#include "frontend/terminal/terminalenv.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

#include "frontend/terminal/terminfo.h"

namespace quirk {
namespace {

// Unset and empty both come back as "", so use envSet() where the difference matters.
std::string envValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool envSet(const char* name) { return std::getenv(name) != nullptr; }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The locale's codeset, asked without changing the process's own locale (which would
// change how numbers are read and written).
std::string localeCodeset() {
  // The codeset string belongs to the locale object, so it is copied before freelocale().
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
  }
  // A locale that is named but not installed: its name still tells the terminal's codeset.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    // The first variable that isn't empty decides, even if it names no codeset; later ones are
    // then not consulted.
    const std::string value = envValue(name);
    if (value.empty()) continue;
    const std::size_t dot = value.find('.');
    if (dot == std::string::npos) return "ANSI_X3.4-1968";
    // For "de_DE.ISO-8859-15@euro" the dot is at 5 and the @ at 17, so 11 characters are taken:
    // "ISO-8859-15". Without an @ the count is huge and substr() stops at the end.
    return value.substr(dot + 1, value.find('@') - dot - 1);
  }
  return "ANSI_X3.4-1968";
}

}  // namespace

TerminalEnvironment TerminalEnvironment::fromProcess() {
  TerminalEnvironment env;
  env.term = envValue("TERM");
  env.colorTerm = envValue("COLORTERM");
  env.inTmux = envSet("TMUX");
  env.inScreen = envSet("STY");
  env.kittyWindow = envSet("KITTY_WINDOW_ID");
  env.vte = envSet("VTE_VERSION");
  // Unset or not a number gives 0, which stays below the 3600 that colorDepth() asks for.
  env.vteVersion = std::atoi(envValue("VTE_VERSION").c_str());
  env.alacritty = envSet("ALACRITTY_WINDOW_ID") || envSet("ALACRITTY_SOCKET");
  env.konsole = envSet("KONSOLE_VERSION");
  env.windowsTerminal = envSet("WT_SESSION");
  env.termProgram = envValue("TERM_PROGRAM");
  env.codeset = localeCodeset();
  return env;
}

bool drawsDoubleWidthLines(const TerminalEnvironment& env) {
  if (env.inTmux || env.inScreen) return false;
  const std::string_view term = env.term;
  if (term == "linux" || startsWith(term, "screen") || startsWith(term, "tmux")) return false;
  // Emulators that call themselves xterm but draw every line single width.
  if (env.kittyWindow || term == "xterm-kitty" || env.alacritty || term == "alacritty" || env.vte ||
      term == "xterm-ghostty" || env.termProgram == "iTerm.app" || env.termProgram == "ghostty") {
    return false;
  }
  // Prefixes take in whole families: "vt1" matches vt100 and vt102. The exceptions above must come
  // first, since "xterm-kitty" would match "xterm" here.
  return startsWith(term, "xterm") || startsWith(term, "vt1") || startsWith(term, "vt2") || startsWith(term, "vt3") ||
         startsWith(term, "vt4") || startsWith(term, "vt5") || startsWith(term, "konsole") ||
         startsWith(term, "mlterm");
}

bool clearKeepsBackground(const TerminalEnvironment& env) { return env.inTmux || startsWith(env.term, "tmux"); }

ColorDepth colorDepth(const TerminalEnvironment& env, const TerminfoEntry& terminfo) {
  constexpr int kDirectColors = 1 << 24;
  const bool terminfoSays = terminfo.directColor || terminfo.colors >= kDirectColors;
  // Must stay ahead of the COLORTERM test, which would otherwise promise 24-bit colour that the
  // multiplexer may not pass on.
  if (env.inScreen || env.inTmux) return terminfoSays ? ColorDepth::trueColor : ColorDepth::sixteen;
  if (env.colorTerm == "truecolor" || env.colorTerm == "24bit") return ColorDepth::trueColor;
  if (terminfoSays) return ColorDepth::trueColor;
  const std::string_view program = env.termProgram;
  if (env.kittyWindow || env.term == "xterm-kitty" || env.vteVersion >= 3600 || env.konsole || env.alacritty ||
      env.term == "alacritty" || env.windowsTerminal || program == "iTerm.app" || program == "WezTerm" ||
      program == "ghostty" || env.term == "xterm-ghostty") {
    return ColorDepth::trueColor;
  }
  if (env.term == "linux" || startsWith(env.term, "linux-")) return ColorDepth::sixteenDarkBackgrounds;
  return ColorDepth::sixteen;
}

bool asksTmuxForColor(const TerminalEnvironment& env, const TerminfoEntry& terminfo) {
  return env.inTmux && colorDepth(env, terminfo) != ColorDepth::trueColor;
}

std::optional<TerminalGraphics> graphicsFromEnvironment(const TerminalEnvironment& env) {
  if (env.inTmux || env.inScreen || startsWith(env.term, "screen") || startsWith(env.term, "tmux")) {
    return TerminalGraphics::symbols;
  }
  if (env.kittyWindow || env.term == "xterm-kitty") return TerminalGraphics::kitty;
  if (env.term == "linux" || env.term == "dumb" || env.term.empty()) return TerminalGraphics::symbols;
  return std::nullopt;
}

// Parameters are compared whole, so 64 or 14 doesn't pass for 4. With "62;4;22" the first round
// drops "62;" and the second finds "4". A reply without its final c counts as no.
bool deviceAttributesListSixel(std::string_view reply) {
  const std::size_t start = reply.find("\x1b[?");
  if (start == std::string_view::npos) return false;
  std::string_view params = reply.substr(start + 3);
  const std::size_t end = params.find('c');
  if (end == std::string_view::npos) return false;
  params = params.substr(0, end);
  while (!params.empty()) {
    const std::size_t semicolon = params.find(';');
    if (params.substr(0, semicolon) == "4") return true;
    if (semicolon == std::string_view::npos) break;
    params.remove_prefix(semicolon + 1);
  }
  return false;
}

}  // namespace quirk
