#pragma once

#include <cstdint>
#include <string_view>

namespace quirk {

// Character codes of the keys that are not letters or digits.
namespace key {
constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kEnter = 13;
constexpr char kEsc = 27;
}  // namespace key

// Scan codes of the keys the programs look at.
namespace scan {
constexpr std::uint8_t kEsc = 1;
constexpr std::uint8_t kCapsLock = 58;
constexpr std::uint8_t kF1 = 59;  // to F10 = 68
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPgUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPgDn = 81;
}  // namespace scan

// A key as the keyboard buffer gives it: "" for none, one character, or NUL and a scan
// code. These read it, so that nobody takes it apart by hand.

// The character of a one-character key; 0 for none and for a scan code.
inline char keyCharacter(std::string_view key) { return key.size() == 1 ? key[0] : '\0'; }

// The scan code of a cursor or function key; 0 for any other.
inline std::uint8_t keyScanCode(std::string_view key) {
  return key.size() == 2 && key[0] == '\0' ? static_cast<std::uint8_t>(key[1]) : 0;
}

}  // namespace quirk
