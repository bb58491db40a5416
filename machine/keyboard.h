#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "machine/keycodes.h"

namespace quirk {

class BiosData;

// One key stroke as it comes from the keyboard, before the BIOS turns it into a code.
struct KeyPress {
  enum class Kind { character, extended, capsLock };
  Kind kind = Kind::character;
  // character: the key's character with Caps Lock off ('r' for R, 'R' for Shift+R,
  // 13 Enter, 27 Esc, 9 Tab, 8 Backspace); extended: unused.
  char ch = 0;
  std::uint8_t scanCode = 0;  // extended keys

  static KeyPress character(char c) { return {Kind::character, c, 0}; }
  static KeyPress extended(std::uint8_t code) { return {Kind::extended, 0, code}; }
  static KeyPress capsLock() { return {Kind::capsLock, 0, scan::kCapsLock}; }
  bool operator==(const KeyPress&) const = default;
};

// The BIOS keyboard buffer: 16 codes, each a character or NUL plus a scan code.
// Letters take their case from the Caps Lock bit at the moment they are pressed.
class Keyboard final {
 public:
  static constexpr std::size_t kCapacity = 16;

  explicit Keyboard(BiosData& bios) : bios_(bios) {}

  // Takes a key press. The Caps Lock key switches bit 6 of byte 17h and puts nothing
  // in the buffer; a full buffer drops the key, as a PC does.
  void press(const KeyPress& key);

  // The next code in readKey's form: "" when empty, one character, or NUL + scan code.
  std::string take();
  bool empty() const { return buffer_.empty(); }
  void clear() { buffer_.clear(); }

  // Set when the Caps Lock key was pressed with Caps Lock on and a trap is armed;
  // cleared by whoever runs the handler.
  void armCapsTrap(bool armed) {
    trapArmed_ = armed;
    if (!armed) trapPending_ = false;
  }
  bool takeCapsTrap();
  bool capsTrapPending() const { return trapPending_; }

 private:
  BiosData& bios_;
  std::deque<std::string> buffer_;
  bool trapArmed_ = false;
  bool trapPending_ = false;
};

}  // namespace quirk
