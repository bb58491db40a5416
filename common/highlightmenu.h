#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quirk {

class Runtime;

struct MenuItem {
  std::string text;      // at most 38 characters
  std::int16_t row = 0;  // screen row
  std::string hotkey;    // one character
  std::int16_t hotkeyPos = 1;
  std::int16_t column = 0;  // setup's Yes/No chooser only: its items stand side by side on one row
};

enum class HotkeyRule {
  exact,       // the key equals the hotkey; case counts
  eitherCase,  // the hotkey's code, or that code 32 away
};

// The vertical highlight-bar chooser of both programs. The item table and selection
// belong to the calling program, which fills them before each call and may reuse them
// afterwards (setup's Yes/No chooser shares both).
struct HighlightMenu {
  static constexpr int kCapacity = 10;

  std::array<MenuItem, kCapacity> items{};  // item n is items[n - 1]
  int itemCount = 0;
  int normalFg = 15;
  int normalBg = 0;
  int hotkeyColor = 14;
  int selection = 1;  // in: the item shown selected; out: the choice, or -1 for Esc
  HotkeyRule hotkeyRule = HotkeyRule::exact;
  std::function<void()> tone;  // answers a key; returns when the tone is over

  MenuItem& item(int n) { return items[static_cast<std::size_t>(n - 1)]; }
  const MenuItem& item(int n) const { return items[static_cast<std::size_t>(n - 1)]; }

  // Draws the items, lets the user choose, and leaves the choice in selection (also
  // returned). The caller has cleared the screen in 40-column text mode.
  int choose(Runtime& rt);
};

}  // namespace quirk
