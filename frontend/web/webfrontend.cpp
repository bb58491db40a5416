#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "frontend/web/host.h"
#include "frontend/web/keymap.h"
#include "frontend/web/web.h"

namespace quirk {
namespace {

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
  Frame frame_{};
  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(kWidth * kHeight * 4);
  DomKeyMap keys_;
};

void WebFrontEnd::present(const Screen& screen) {
  if (&screen == shownScreen_ && screen.version() == shownVersion_) return;
  shownScreen_ = &screen;
  shownVersion_ = screen.version();
  screen.render(frame_);
  for (std::size_t i = 0; i < frame_.size(); ++i) {
    rgba_[i * 4] = frame_[i].r;
    rgba_[i * 4 + 1] = frame_[i].g;
    rgba_[i * 4 + 2] = frame_[i].b;
    rgba_[i * 4 + 3] = 255;
  }
  quirk_web_present(rgba_.data(), kWidth, kHeight);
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
    for (const KeyPress& press : keys_.translate(event)) sink.keyPressed(press);
  }
}

}  // namespace

std::unique_ptr<FrontEnd> makeWebFrontEnd() { return std::make_unique<WebFrontEnd>(); }

}  // namespace quirk
