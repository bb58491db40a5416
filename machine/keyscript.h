#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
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

// A key script: plain characters, {Name} keys, {pause N}, {early} and {{. A trailing
// pause is kept as the pause before power-off. Either its keys, parsed whole, or a file
// read as the keys are typed, so a script of any length takes no more memory than a
// short one; in a file, line breaks only break lines ({Enter} is the Enter key).
struct KeyScript {
  std::vector<ScriptedKey> keys;
  double trailingPauseTicks = 0;
  std::filesystem::path file;  // when not empty, the keys are read from it instead

  static KeyScript parse(std::string_view text);  // throws KeyScriptError
  // Reads the file through once, keeping nothing, to find what is wrong with it before
  // anything is typed; throws KeyScriptError naming the problem and its line.
  static KeyScript fromFile(const std::filesystem::path& path);
};

class KeyScriptFile;

// The keys of a script in order, one at a time: from its list, or read from its file a
// piece at a time.
class KeyScriptReader {
 public:
  explicit KeyScriptReader(const KeyScript& script);
  ~KeyScriptReader();
  KeyScriptReader(const KeyScriptReader&) = delete;
  KeyScriptReader& operator=(const KeyScriptReader&) = delete;

  // The next key, or null when the script is done. A file that cannot be read on, or no
  // longer reads as a script, ends the script there (see failure()).
  const ScriptedKey* peek();
  // Past the key peek() gave.
  void next();
  // The pause after the last key, once peek() has found the script done.
  double trailingPauseTicks() const { return trailingPauseTicks_; }
  // Why a file's script ended before its end, if it did.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  const KeyScript& script_;
  std::size_t nextInList_ = 0;
  std::unique_ptr<KeyScriptFile> file_;  // while the file has keys to give
  ScriptedKey fromFile_;                 // the file's next key, when read ahead
  bool readAhead_ = false;
  double trailingPauseTicks_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace quirk
