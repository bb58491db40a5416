#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "frontend/web/host.h"
#include "frontend/web/keymap.h"
#include "frontend/web/spokenscreen.h"
#include "frontend/web/web.h"

namespace quirk {
namespace {

// Each PC colour as the canvas takes it: its bytes red, green, blue and opaque, in one
// word (WebAssembly is little-endian).
const std::array<std::uint32_t, 16> kRgba = [] {
  std::array<std::uint32_t, 16> rgba{};
  for (std::size_t color = 0; color < rgba.size(); ++color) {
    const Rgb rgb = pcPalette()[color];
    rgba[color] = rgb.r | (rgb.g << 8) | (rgb.b << 16) | 0xff000000U;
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

  const Screen* shownScreen_ = nullptr;
  std::uint64_t shownVersion_ = 0;
  std::pair<int, int> shownCursor_{};
  SpokenScreen spoken_;
  ColorFrame colors_{};
  // Every pixel is written before it is shown.
  std::array<std::uint32_t, kWidth * kHeight> rgba_;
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
  for (std::size_t i = 0; i < colors_.size(); ++i) rgba_[i] = kRgba[colors_[i]];
  quirk_web_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()), kWidth, kHeight);
}

void WebFrontEnd::waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) {
  const auto now = std::chrono::steady_clock::now();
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
      spoken_.keyPressed();
      sink.keyPressed(press);
    }
  }
}

}  // namespace

std::unique_ptr<FrontEnd> makeWebFrontEnd() { return std::make_unique<WebFrontEnd>(); }

void waitForWebDisk() { quirk_web_wait_for_disk(); }

}  // namespace quirk
