#include "frontend/window/keymap.h"

#include <optional>
#include <string_view>
#include <vector>

#include "frontend/host/cp437.h"
#include "frontend/host/utf8.h"

namespace quirk {
namespace {

std::optional<std::uint8_t> extendedScan(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP:
      return scan::kUp;
    case SDLK_DOWN:
      return scan::kDown;
    case SDLK_LEFT:
      return scan::kLeft;
    case SDLK_RIGHT:
      return scan::kRight;
    case SDLK_HOME:
      return scan::kHome;
    case SDLK_END:
      return scan::kEnd;
    case SDLK_PAGEUP:
      return scan::kPgUp;
    case SDLK_PAGEDOWN:
      return scan::kPgDn;
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return static_cast<std::uint8_t>(scan::kF1 + (key - SDLK_F1));
  return std::nullopt;
}

// The keypad with Num Lock off is the cursor block, as on a PC; with it on its digits
// come as text.
std::optional<std::uint8_t> keypadScan(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_KP_8:
      return scan::kUp;
    case SDL_SCANCODE_KP_2:
      return scan::kDown;
    case SDL_SCANCODE_KP_4:
      return scan::kLeft;
    case SDL_SCANCODE_KP_6:
      return scan::kRight;
    case SDL_SCANCODE_KP_7:
      return scan::kHome;
    case SDL_SCANCODE_KP_1:
      return scan::kEnd;
    case SDL_SCANCODE_KP_9:
      return scan::kPgUp;
    case SDL_SCANCODE_KP_3:
      return scan::kPgDn;
    default:
      return std::nullopt;
  }
}

// The letter a key gives by the host's layout; for a layout without Latin letters,
// the letter at that place on a US keyboard.
std::optional<char> letter(const SDL_Keysym& key) {
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) return static_cast<char>('a' + (key.sym - SDLK_a));
  if (key.sym >= 128 && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (key.scancode - SDL_SCANCODE_A));
  }
  return std::nullopt;
}

bool isLetter(char32_t ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// Decodes UTF-8; a malformed byte stands for itself as U+FFFD.
std::vector<char32_t> decodeText(std::string_view text) {
  std::vector<char32_t> out;
  while (!text.empty()) {
    const Utf8Char ch = decodeUtf8(text);
    out.push_back(ch.status == Utf8Char::Status::ok ? ch.code : 0xFFFD);
    text.remove_prefix(ch.length);
  }
  return out;
}

}  // namespace

std::vector<KeyPress> KeyMap::keyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  if (key.scancode == SDL_SCANCODE_CAPSLOCK) {
    // Holding the key gives no further strokes, as on a PC.
    if (event.repeat != 0 || capsHeld_) return {};
    capsHeld_ = true;
    return {KeyPress::capsLock()};
  }
  const bool control = (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI | KMOD_MODE)) != 0;
  if (auto c = letter(key)) {
    // Letters with Ctrl, Alt or AltGr are no letter the programs read; AltGr ones
    // that print something come as text.
    if (control) return {};
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    return {KeyPress::character(shift ? static_cast<char>(*c - 'a' + 'A') : *c)};
  }
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return {KeyPress::character(key::kEnter)};
    case SDLK_ESCAPE:
      return {KeyPress::character(key::kEsc)};
    case SDLK_TAB:
      return {KeyPress::character(key::kTab)};
    case SDLK_BACKSPACE:
      return {KeyPress::character(key::kBackspace)};
    default:
      break;
  }
  if (auto code = extendedScan(key.sym)) return {KeyPress::extended(*code)};
  if ((key.mod & KMOD_NUM) == 0) {
    if (auto code = keypadScan(key.scancode)) return {KeyPress::extended(*code)};
  }
  return {};
}

void KeyMap::keyUp(const SDL_KeyboardEvent& event) {
  if (event.keysym.scancode == SDL_SCANCODE_CAPSLOCK) capsHeld_ = false;
}

std::vector<KeyPress> KeyMap::text(const char* utf8) const {
  std::vector<KeyPress> keys;
  for (char32_t ch : decodeText(utf8)) {
    if (isLetter(ch) || ch < 32 || ch == 127) continue;  // letters come from key-down
    if (const auto code = typedCp437(ch)) keys.push_back(KeyPress::character(static_cast<char>(*code)));
  }
  return keys;
}

}  // namespace quirk
