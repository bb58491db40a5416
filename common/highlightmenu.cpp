/*
 * Runs a vertical menu centred on a 40-column screen and returns the chosen item's number, or -1
 * for Esc. Drawing takes its columns from a Layout worked out once per call from the longest text.
 * The loop then waits for a key, tries it as a hotkey, then as Enter or Esc, then as an arrow that
 * moves the bar.
 */
#include "common/highlightmenu.h"

#include <algorithm>
#include <cmath>

#include "common/runtime.h"

namespace quirk {
namespace {

struct Layout {
  int barWidth = 0;
  int barLeft = 0;
};

int textColumn(const Layout& layout, const MenuItem& item) {
  return static_cast<int>(std::floor((layout.barWidth - static_cast<int>(item.text.size())) * 0.5)) + layout.barLeft;
}

// The position is added before rounding down, so the hotkey lands on its letter: in a 12-wide bar
// at column 15, a 7-character text starts at 17 and its third character is at 19.
int hotkeyColumn(const Layout& layout, const MenuItem& item) {
  return static_cast<int>(
             std::floor((layout.barWidth - static_cast<int>(item.text.size())) * 0.5 + item.hotkeyPos - 1)) +
         layout.barLeft;
}

bool matches(const std::string& key, const std::string& hotkey, HotkeyRule rule) {
  if (rule == HotkeyRule::exact) return key == hotkey;
  const char c = keyCharacter(key);
  if (c == '\0' || hotkey.empty()) return false;
  const int h = static_cast<unsigned char>(hotkey[0]);
  // 'y' (121) pairs with 'Y' (89), and codes up to 96 pair upwards.
  const int other = h > 96 ? h - 32 : h + 32;
  const int k = static_cast<unsigned char>(c);
  return k == h || k == other;
}

}  // namespace

int HighlightMenu::choose(Runtime& rt) {
  const int count = std::clamp(itemCount, 1, kCapacity);
  // The -1 that Esc leaves behind becomes 1 here, so a reused menu starts on its first item.
  if (selection < 1 || selection > count) selection = 1;

  // Work out the bar from the longest text.
  Layout layout;
  for (int i = 1; i <= count; ++i) layout.barWidth = std::max(layout.barWidth, static_cast<int>(item(i).text.size()));
  layout.barWidth += 2;
  // A longest text of 10 gives a bar 12 wide starting at column 15, with one blank on either side
  // of that text.
  layout.barLeft = static_cast<int>(std::floor((40 - layout.barWidth) * 0.5 + 1));

  auto drawItem = [&](int i, int textFg, int textBg, bool withBar) {
    const MenuItem& it = item(i);
    rt.setColors(textFg, textBg);
    if (withBar) {
      rt.locate(it.row, layout.barLeft);
      rt.putText(std::string(static_cast<std::size_t>(layout.barWidth), ' '));
    }
    rt.locate(it.row, textColumn(layout, it));
    rt.putText(it.text);
    rt.setColors(hotkeyColor, textBg);
    rt.locate(it.row, hotkeyColumn(layout, it));
    rt.putText(it.hotkey);
  };
  auto drawNormal = [&](int i) { drawItem(i, normalFg, normalBg, true); };
  auto drawSelected = [&](int i) { drawItem(i, normalBg, normalFg, true); };
  auto finish = [&] {
    rt.setColors(normalFg, normalBg);
    if (tone) tone();
    return selection;
  };

  // First drawing: texts and hotkeys only, then the bar.
  for (int i = 1; i <= count; ++i) drawItem(i, normalFg, normalBg, false);
  drawSelected(selection);

  for (;;) {
    // Keys typed while the bar was redrawn or the tone sounded are dropped, so they cannot choose
    // an item.
    rt.drainKeys();
    const std::string key = rt.waitKey();

    for (int i = 1; i <= count; ++i) {
      if (!matches(key, item(i).hotkey, hotkeyRule)) continue;
      if (i != selection) {
        drawNormal(selection);
        drawSelected(i);
      }
      selection = i;
      return finish();
    }

    if (keyCharacter(key) == key::kEnter) return finish();
    if (keyCharacter(key) == key::kEsc) {
      selection = -1;
      return finish();
    }
    const std::uint8_t scanCode = keyScanCode(key);
    if (scanCode != scan::kUp && scanCode != scan::kDown) continue;
    if (tone) tone();
    drawNormal(selection);
    // The bar stops at either end instead of wrapping; the tone and redraw happen even then.
    selection = scanCode == scan::kUp ? std::max(selection - 1, 1) : std::min(selection + 1, count);
    drawSelected(selection);
  }
}

}  // namespace quirk
