#include "frontend/terminal/terminalenv.h"

#include <cstdlib>

namespace quirk {
namespace {

std::string envValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool envSet(const char* name) { return std::getenv(name) != nullptr; }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

TerminalEnvironment TerminalEnvironment::fromProcess() {
  TerminalEnvironment env;
  env.term = envValue("TERM");
  env.colorTerm = envValue("COLORTERM");
  env.inTmux = envSet("TMUX");
  env.inScreen = envSet("STY");
  env.kittyWindow = envSet("KITTY_WINDOW_ID");
  env.vte = envSet("VTE_VERSION");
  env.alacritty = envSet("ALACRITTY_WINDOW_ID") || envSet("ALACRITTY_SOCKET");
  env.termProgram = envValue("TERM_PROGRAM");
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
  return startsWith(term, "xterm") || startsWith(term, "vt1") || startsWith(term, "vt2") || startsWith(term, "vt3") ||
         startsWith(term, "vt4") || startsWith(term, "vt5") || startsWith(term, "konsole") ||
         startsWith(term, "mlterm");
}

bool hasTrueColor(const TerminalEnvironment& env) { return env.colorTerm == "truecolor" || env.colorTerm == "24bit"; }

std::optional<TerminalGraphics> graphicsFromEnvironment(const TerminalEnvironment& env) {
  if (env.inTmux || env.inScreen || startsWith(env.term, "screen") || startsWith(env.term, "tmux")) {
    return TerminalGraphics::symbols;
  }
  if (env.kittyWindow || env.term == "xterm-kitty") return TerminalGraphics::kitty;
  if (env.term == "linux" || env.term == "dumb" || env.term.empty()) return TerminalGraphics::symbols;
  return std::nullopt;
}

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
