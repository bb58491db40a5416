/*
 * Turns key presses into the buffered codes programs read, with the Caps Lock state kept in the
 * BIOS flag byte rather than here.
 */
#include "machine/keyboard.h"

#include <cctype>

#include "machine/bios.h"

namespace quirk {

void Keyboard::press(const KeyPress& key) {
  if (key.kind == KeyPress::Kind::capsLock) {
    const bool wasOn = bios_.capsLock();
    bios_.poke(bios::kKeyboardFlags, bios_.peek(bios::kKeyboardFlags) ^ bios::kCapsLockBit);
    // Only a press that switches Caps Lock off sets the trap, so wasOn has to be read before the
    // toggle above.
    if (wasOn && trapArmed_) trapPending_ = true;
    return;
  }
  if (buffer_.size() >= kCapacity) return;
  if (key.kind == KeyPress::Kind::extended) {
    buffer_.push_back(std::string{'\0', static_cast<char>(key.scanCode)});
    return;
  }
  char c = key.ch;
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u) != 0 && u < 128) {
    // Shift inverts whatever Caps Lock says.
    const bool shifted = std::isupper(u) != 0;
    // With Caps Lock on, 'R' gives true != true and is stored as 'r', while 'r' is stored as 'R'.
    const bool capital = shifted != bios_.capsLock();
    c = static_cast<char>(capital ? std::toupper(u) : std::tolower(u));
  }
  buffer_.push_back(std::string(1, c));
}

std::string Keyboard::take() {
  if (buffer_.empty()) return {};
  std::string code = std::move(buffer_.front());
  buffer_.pop_front();
  return code;
}

bool Keyboard::takeCapsTrap() {
  const bool pending = trapPending_;
  trapPending_ = false;
  return pending;
}

}  // namespace quirk
