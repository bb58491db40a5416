#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "frontend/terminal/graphics.h"
#include "machine/frontend.h"

namespace quirk {

class SymbolMatcher;
using SymbolMatcherFactory = std::function<std::unique_ptr<SymbolMatcher>()>;

struct TerminalOptions {
  std::optional<bool> doubleWidth;           // --double-width on|off; else found from the terminal
  std::optional<TerminalGraphics> graphics;  // --terminal-graphics; else asked of the terminal
  // Makes the block-symbol matcher, at the first picture drawn with symbols; none, or
  // one that gives nothing: each cell is a blank in its commonest colour.
  SymbolMatcherFactory symbolMatcher;
};

// The machine in the terminal on stdin/stdout: the alternate screen, keys without echo,
// and the terminal back as it was on every way out (shutdown, Ctrl-C, SIGTERM, SIGHUP,
// every fatal signal; Ctrl-Z stops with it restored, fg takes it over again).
// Throws std::runtime_error with a clear message when stdin/stdout is not a terminal.
std::unique_ptr<FrontEnd> makeTerminalFrontEnd(const TerminalOptions& options);

}  // namespace quirk
