#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"

namespace quirk {

// One scripted key with when it may be typed.
struct ScriptedKey {
  KeyPress key;
  double pauseTicks = 0;  // typed no earlier than this long after the previous key
  bool early = false;     // typed at once, right after the previous key
};

class KeyScriptError final : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Parses a key script: plain characters, {Name} keys, {pause N}, {early} and {{.
// A trailing pause is kept as the pause before power-off.
struct KeyScript {
  std::vector<ScriptedKey> keys;
  double trailingPauseTicks = 0;

  static KeyScript parse(std::string_view text);  // throws KeyScriptError
};

}  // namespace quirk
