/*
 * Lets gtest print cells and key presses as readable values when an assertion fails; it finds
 * these overloads by argument lookup, so they must stay in the namespace of the types.
 */
#pragma once

#include <ostream>

#include "machine/keyboard.h"
#include "machine/screen.h"

// Readable failures: how gtest shows the machine's own types.
namespace quirk {

// Character 65 in colour 14 on 1 prints as Cell{65 'A', 14 on 1}; codes outside 32 to 126 show '?'
// beside their number.
inline void PrintTo(const Cell& cell, std::ostream* out) {
  *out << "Cell{" << static_cast<int>(cell.ch) << " '"
       << (cell.ch >= 32 && cell.ch < 127 ? static_cast<char>(cell.ch) : '?') << "', " << static_cast<int>(cell.fg)
       << " on " << static_cast<int>(cell.bg) << "}";
}

inline void PrintTo(const KeyPress& key, std::ostream* out) {
  switch (key.kind) {
    case KeyPress::Kind::character:
      *out << "KeyPress{char " << static_cast<int>(key.ch) << "}";
      break;
    case KeyPress::Kind::extended:
      *out << "KeyPress{scan " << static_cast<int>(key.scanCode) << "}";
      break;
    case KeyPress::Kind::capsLock:
      *out << "KeyPress{Caps Lock}";
      break;
  }
}

}  // namespace quirk
