#pragma once

#include <SDL.h>

#include <vector>

#include "machine/keyboard.h"

namespace quirk {

// SDL's key events as the PC's key strokes.
//
// Letters come from key-down events and take their case from Shift alone: the host's
// Caps Lock is the host's, and the machine's own Caps Lock bit decides the case the
// program reads. Digits, punctuation and space come from text-input events, so they
// are what the host's layout prints on the key, shifted or not. The other keys (Enter,
// Esc, cursor keys, F1 to F10, Caps Lock) come from key-down events.
class KeyMap {
 public:
  // The key strokes a key-down event gives (none for text keys and for keys the PC
  // programs never see).
  std::vector<KeyPress> keyDown(const SDL_KeyboardEvent& event);
  void keyUp(const SDL_KeyboardEvent& event);
  // The key strokes typed text gives: everything but letters, in code page 437.
  std::vector<KeyPress> text(const char* utf8) const;
  // The window lost the keyboard: no key is held any more.
  void releaseAll() { capsHeld_ = false; }

 private:
  bool capsHeld_ = false;  // so one physical press is one Caps Lock stroke
};

}  // namespace quirk
