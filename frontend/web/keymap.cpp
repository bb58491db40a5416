#include "frontend/web/keymap.h"

#include <array>
#include <utility>

#include "frontend/host/cp437.h"
#include "machine/keycodes.h"

namespace quirk {
namespace {

struct NamedKey {
  const char* name;
  KeyPress press;
};

// The keys the PC programs see by name. Keypad keys come by these names too: the
// browser calls keypad 8 "ArrowUp" when Num Lock is off, as the PC's cursor block.
// clang-format off
const std::array<NamedKey, 22> kNamedKeys{{
    {"Enter", KeyPress::character(key::kEnter)},
    {"Escape", KeyPress::character(key::kEsc)},
    {"Tab", KeyPress::character(key::kTab)},
    {"Backspace", KeyPress::character(key::kBackspace)},
    {"ArrowUp", KeyPress::extended(scan::kUp)},
    {"ArrowDown", KeyPress::extended(scan::kDown)},
    {"ArrowLeft", KeyPress::extended(scan::kLeft)},
    {"ArrowRight", KeyPress::extended(scan::kRight)},
    {"Home", KeyPress::extended(scan::kHome)},
    {"End", KeyPress::extended(scan::kEnd)},
    {"PageUp", KeyPress::extended(scan::kPgUp)},
    {"PageDown", KeyPress::extended(scan::kPgDn)},
    {"F1", KeyPress::extended(scan::kF1)},
    {"F2", KeyPress::extended(scan::kF1 + 1)},
    {"F3", KeyPress::extended(scan::kF1 + 2)},
    {"F4", KeyPress::extended(scan::kF1 + 3)},
    {"F5", KeyPress::extended(scan::kF1 + 4)},
    {"F6", KeyPress::extended(scan::kF1 + 5)},
    {"F7", KeyPress::extended(scan::kF1 + 6)},
    {"F8", KeyPress::extended(scan::kF1 + 7)},
    {"F9", KeyPress::extended(scan::kF1 + 8)},
    {"F10", KeyPress::extended(scan::kF1 + 9)},
}};
// clang-format on

bool isLatinLetter(char32_t ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

char lowerLetter(char32_t ch) { return static_cast<char>(ch >= 'a' ? ch : ch - 'A' + 'a'); }

// The letter at the key's place on a US keyboard, for layouts without Latin letters.
std::optional<char> letterAtPlace(const std::string& code) {
  if (code.size() == 4 && code.compare(0, 3, "Key") == 0 && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  return std::nullopt;
}

}  // namespace

DomKeyEvent DomKeyEvent::fromFlags(int flags, std::string key, char32_t text, std::string code) {
  DomKeyEvent event;
  event.down = (flags & kDown) != 0;
  event.repeat = (flags & kRepeat) != 0;
  event.key = std::move(key);
  event.text = text;
  event.code = std::move(code);
  event.shift = (flags & kShift) != 0;
  event.control = (flags & kControl) != 0;
  event.alt = (flags & kAlt) != 0;
  event.meta = (flags & kMeta) != 0;
  event.altGraph = (flags & kAltGraph) != 0;
  if ((flags & kCapsKnown) != 0) event.capsLock = (flags & kCapsOn) != 0;
  return event;
}

std::vector<KeyPress> DomKeyMap::translate(const DomKeyEvent& event) {
  const bool isCapsKey = event.code == "CapsLock" || event.key == "CapsLock";
  const bool stroke = isCapsKey && capsLockEvent(event);
  if (event.capsLock) lastCaps_ = event.capsLock;
  if (stroke) return {KeyPress::capsLock()};
  if (isCapsKey || !event.down) return {};

  for (const NamedKey& named : kNamedKeys) {
    if (event.key == named.name) return {named.press};
  }
  // AltGr is how many layouts type their punctuation; Ctrl, Alt and Meta make no
  // character the programs read.
  const bool commanding = (event.control || event.alt || event.meta) && !event.altGraph;
  const char32_t ch = event.text;
  if (ch < 32 || ch == 127 || commanding) return {};
  if (isLatinLetter(ch)) {
    const char letter = lowerLetter(ch);
    return {KeyPress::character(event.shift ? static_cast<char>(letter - 'a' + 'A') : letter)};
  }
  if (auto letter = letterAtPlace(event.code); letter && !event.altGraph && ch >= 128) {
    return {KeyPress::character(event.shift ? static_cast<char>(*letter - 'a' + 'A') : *letter)};
  }
  if (const auto code = typedCp437(ch)) return {KeyPress::character(static_cast<char>(*code))};
  return {};
}

// Whether this keydown or keyup of the Caps Lock key is the press's one stroke.
bool DomKeyMap::capsLockEvent(const DomKeyEvent& event) {
  const bool changed = event.capsLock && *event.capsLock != lastCaps_.value_or(false);
  if (event.down) {
    if (event.repeat || capsHeld_) return false;
    capsHeld_ = true;
    capsAtDown_ = event.capsLock;
    // Where the keydown already shows the new state the stroke comes at once; else
    // the keyup decides.
    capsStroked_ = changed;
    return capsStroked_;
  }
  const bool held = capsHeld_;
  const bool stroked = capsStroked_;
  capsHeld_ = false;
  capsStroked_ = false;
  // A keyup without its keydown (macOS unlocking) counts when the state moved.
  if (!held) return changed || !event.capsLock;
  if (!stroked) return true;
  // The keydown stroked and this keyup shows the state gone back: a second press
  // whose keydown never came (macOS again).
  return event.capsLock && capsAtDown_ && *event.capsLock != *capsAtDown_;
}

}  // namespace quirk
