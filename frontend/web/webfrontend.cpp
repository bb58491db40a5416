/*
 * Draws the machine's screen as RGBA pixels for the page, passes on the words to be read out, and
 * turns queued browser keys into key presses for the machine. present() does the output;
 * waitForInput() gives the browser its thread back, then empties the key queue. The two meet in
 * spoken_: a delivered key fixes the screen that present() compares later text with.
 */
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/web/host.h"
#include "frontend/web/keymap.h"
#include "frontend/web/spokenscreen.h"
#include "frontend/web/web.h"

namespace quirk {
namespace {

// Each PC colour as the canvas takes it.
const std::array<std::array<std::uint8_t, 4>, 16> kRgba = [] {
  std::array<std::array<std::uint8_t, 4>, 16> rgba{};
  for (std::size_t color = 0; color < rgba.size(); ++color) {
    const Rgb rgb = pcPalette()[color];
    rgba[color] = {rgb.r, rgb.g, rgb.b, 255};
  }
  return rgba;
}();

class WebFrontEnd final : public FrontEnd {
 public:
  bool realTime() const override { return true; }
  void present(const Screen& screen) override;
  void waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) override;
  void shutdown() override { quirk_web_power_off(); }

 private:
  void deliverKeys(InputSink& sink);

  // Only compared with the next screen's address, never read through.
  const Screen* shownScreen_ = nullptr;
  std::uint64_t shownVersion_ = 0;
  std::pair<int, int> shownCursor_{};
  SpokenScreen spoken_;
  ColorFrame colors_{};
  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(kWidth * kHeight * 4);
  DomKeyMap keys_;
};

void WebFrontEnd::present(const Screen& screen) {
  // A cursor moved alone changes no pixel, but moves what a screen reader reads.
  const std::pair<int, int> cursor{screen.cursorRow(), screen.cursorColumn()};
  const bool samePicture = &screen == shownScreen_ && screen.version() == shownVersion_;
  if (samePicture && cursor == shownCursor_) return;
  shownCursor_ = cursor;
  if (const std::optional<std::string> text = spoken_.update(screen)) quirk_web_speak(text->c_str());
  if (samePicture) return;
  shownScreen_ = &screen;
  shownVersion_ = screen.version();
  Bands all{};
  all.fill(kAllBands);
  screen.render(colors_, all);
  // colors_ holds one palette index a pixel, each below 16, and pixel i fills four bytes from i *
  // 4: pixel 10 goes to bytes 40 to 43.
  for (std::size_t i = 0; i < colors_.size(); ++i) std::memcpy(&rgba_[i * 4], kRgba[colors_[i]].data(), 4);
  quirk_web_present(rgba_.data(), kWidth, kHeight);
}

void WebFrontEnd::waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) {
  const auto now = std::chrono::steady_clock::now();
  // A deadline already past skips the wait, but keys that are queued by then are still delivered.
  if (deadline > now) quirk_web_wait(std::chrono::duration<double, std::milli>(deadline - now).count());
  deliverKeys(sink);
}

void WebFrontEnd::deliverKeys(InputSink& sink) {
  std::array<char, 32> key{};
  std::array<char, 32> code{};
  std::uint32_t text = 0;
  for (;;) {
    const int flags = quirk_web_take_key(key.data(), key.size(), &text, code.data(), code.size());
    if (flags < 0) return;
    const DomKeyEvent event = DomKeyEvent::fromFlags(flags, key.data(), static_cast<char32_t>(text), code.data());
    for (const KeyPress& press : keys_.translate(event)) {
      // Told before the sink, while spoken_ still holds the screen from before the key. Events
      // that translate to no press, such as most key releases, leave that screen of comparison
      // alone.
      spoken_.keyPressed();
      sink.keyPressed(press);
    }
  }
}

}  // namespace

std::unique_ptr<FrontEnd> makeWebFrontEnd() { return std::make_unique<WebFrontEnd>(); }

}  // namespace quirk
