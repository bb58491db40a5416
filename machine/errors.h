#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "machine/chain.h"

namespace quirk {

// A run-time error that ends the running program with a report on the screen.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The one failure a program may catch: a file that cannot be opened.
class FileOpenError : public FatalError {
 public:
  using FatalError::FatalError;
};

// Control flow, not errors: these deliberately do not derive from std::exception so
// that no handler for errors can swallow them.

// The program chained to another; the machine starts that one next.
struct ChainRequest {
  std::string target;
  std::optional<ChainData> block;
};

// The program ended normally (END, or falling off its last line).
struct ProgramEnd {};

// The machine is switched off: the window was closed, the user pressed Ctrl-C, or a
// headless key script ran out.
struct PowerOff {};

}  // namespace quirk
