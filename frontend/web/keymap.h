#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/keyboard.h"

namespace quirk {

// One keydown or keyup event as the browser reports it.
struct DomKeyEvent {
  bool down = true;
  bool repeat = false;
  std::string key;    // KeyboardEvent.key: "a", "Enter", "ArrowUp", "F1", "Dead"
  char32_t text = 0;  // the one character that key is, if it is one: 'a', U+00E9
  std::string code;   // KeyboardEvent.code: the key's place, "KeyA", "CapsLock", "Numpad8"
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool meta = false;
  bool altGraph = false;
  std::optional<bool> capsLock;  // getModifierState("CapsLock"), where the browser has it

  // The page hands events over as these bits beside key, text and code; host.js
  // writes the same bits.
  enum Flag : int {
    kDown = 1 << 0,
    kRepeat = 1 << 1,
    kShift = 1 << 2,
    kControl = 1 << 3,
    kAlt = 1 << 4,
    kMeta = 1 << 5,
    kAltGraph = 1 << 6,
    kCapsKnown = 1 << 7,
    kCapsOn = 1 << 8,
  };
  static DomKeyEvent fromFlags(int flags, std::string key, char32_t text, std::string code);
};

// The browser's key events as the PC's key strokes.
//
// Letters take their case from Shift alone, as in the window: the host's Caps Lock is
// the host's, and the machine's own bit decides what the program reads. Other printing
// keys give what the layout prints on them, in code page 437.
//
// The Caps Lock key gives one stroke a press. Browsers report that press differently
// (macOS has a keydown when the lock goes on and only a keyup when it goes off; some
// report the new state at keydown, some only at keyup), so the stroke follows the
// key's real state where the events show it change, and the keydown/keyup pair where
// they do not.
class DomKeyMap {
 public:
  std::vector<KeyPress> translate(const DomKeyEvent& event);
  // The page lost the keyboard: no key is held any more.
  void releaseAll() { capsHeld_ = false; }

 private:
  bool capsLockEvent(const DomKeyEvent& event);

  std::optional<bool> lastCaps_;  // the host's Caps Lock as the last event showed it
  bool capsHeld_ = false;         // a keydown of Caps Lock came and its keyup not yet
  bool capsStroked_ = false;      // and that keydown already gave the stroke
  std::optional<bool> capsAtDown_;
};

}  // namespace quirk
