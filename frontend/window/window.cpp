#include "frontend/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "frontend/window/keymap.h"
#include "frontend/window/sdlsubsystem.h"

namespace quirk {
namespace {

static_assert(sizeof(Rgb) == 3, "a Frame uploads as packed RGB24");

// The PC's monitor showed its 320x200 at 4:3, so the pixels are taller than wide.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kShownHeight = kWidth * kAspectHeight / kAspectWidth;  // 240

// The largest 4:3 rectangle in the drawable, centred; the rest stays black.
SDL_Rect pictureRect(int width, int height) {
  SDL_Rect rect{0, 0, width, height};
  if (static_cast<long long>(width) * kAspectHeight > static_cast<long long>(height) * kAspectWidth) {
    rect.w = static_cast<int>(std::lround(height * double(kAspectWidth) / kAspectHeight));
  } else {
    rect.h = static_cast<int>(std::lround(width * double(kAspectHeight) / kAspectWidth));
  }
  rect.x = (width - rect.w) / 2;
  rect.y = (height - rect.h) / 2;
  return rect;
}

// The window starts at the largest whole multiple of 320x240 that leaves some of the
// desktop free; 640x480 at the least.
int startScale() {
  constexpr int kLargest = 4;
  constexpr int kSmallest = 2;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return kSmallest;
  for (int scale = kLargest; scale > kSmallest; --scale) {
    if (kWidth * scale * 10 <= usable.w * 9 && kShownHeight * scale * 10 <= usable.h * 9) return scale;
  }
  return kSmallest;
}

// SDL's video drivers that put a window on a screen, as SDL's list of names to try:
// not the ones that draw into memory, and not Wayland where there is no Wayland
// socket to find (libwayland would only complain about it on stderr).
std::string displayDrivers() {
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  const bool waylandReachable =
      std::getenv("XDG_RUNTIME_DIR") != nullptr || (waylandDisplay != nullptr && waylandDisplay[0] == '/');
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !waylandReachable) continue;
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  return drivers;
}

class WindowFrontEnd final : public FrontEnd {
 public:
  WindowFrontEnd() = default;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;
  ~WindowFrontEnd() override { shutdown(); }

  // Takes over the video subsystem, which the caller has started.
  bool open();

  bool realTime() const override { return true; }
  void present(const Screen& screen) override;
  void waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) override;
  void shutdown() override;

  std::uint32_t windowId() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }

 private:
  bool makeTexture();
  void upload();
  void redraw();
  void handle(const SDL_Event& event, InputSink& sink);
  void handleKeyDown(const SDL_KeyboardEvent& event, InputSink& sink);
  void toggleFullscreen();

  bool videoHeld_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  const Screen* shownScreen_ = nullptr;
  std::uint64_t shownVersion_ = 0;
  bool needsRedraw_ = false;
  SDL_Rect windowed_{};  // where the window was before fullscreen; empty when maximised
  KeyMap keys_;
  Frame frame_{};
};

bool WindowFrontEnd::open() {
  videoHeld_ = true;
  const int scale = startScale();
  window_ = SDL_CreateWindow("quirk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                             kShownHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) return false;
  SDL_SetWindowMinimumSize(window_, kWidth, kShownHeight);
  // No vsync: a present must not hold the machine up while a tone or a tick runs.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr || !makeTexture()) return false;

  // Mouse events would only wake the machine for nothing.
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  SDL_StartTextInput();
  needsRedraw_ = true;
  return true;
}

bool WindowFrontEnd::makeTexture() {
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (texture_ == nullptr) return false;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

void WindowFrontEnd::shutdown() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (videoHeld_) releaseSdlSubsystem(SDL_INIT_VIDEO);
  videoHeld_ = false;
}

void WindowFrontEnd::present(const Screen& screen) {
  if (renderer_ == nullptr) return;
  if (&screen != shownScreen_ || screen.version() != shownVersion_) {
    screen.render(frame_);
    shownScreen_ = &screen;
    shownVersion_ = screen.version();
    upload();
    needsRedraw_ = true;
  }
  if (needsRedraw_) redraw();
}

void WindowFrontEnd::upload() {
  SDL_UpdateTexture(texture_, nullptr, frame_.data(), kWidth * static_cast<int>(sizeof(Rgb)));
}

void WindowFrontEnd::redraw() {
  needsRedraw_ = false;
  int width = 0;
  int height = 0;
  // The drawable's own pixels, which a HiDPI display has more of than the window size.
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  const SDL_Rect picture = pictureRect(width, height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
  SDL_RenderPresent(renderer_);
}

void WindowFrontEnd::waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) {
  if (renderer_ == nullptr) return;
  SDL_Event event{};
  bool pending = false;
  const auto now = std::chrono::steady_clock::now();
  if (deadline <= now) {
    pending = SDL_PollEvent(&event) == 1;
  } else {
    // Rounded up, so the wait never ends just short of the deadline and polls again.
    const long long waitMs = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pending = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(waitMs, INT_MAX))) == 1;
  }
  while (pending) {
    handle(event, sink);
    pending = SDL_PollEvent(&event) == 1;
  }
  if (needsRedraw_) redraw();
}

void WindowFrontEnd::handle(const SDL_Event& event, InputSink& sink) {
  switch (event.type) {
    case SDL_QUIT:
      sink.powerOffRequested();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          sink.powerOffRequested();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          keys_.releaseAll();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          needsRedraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The texture went with the device; the last frame is still here.
      SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      if (makeTexture()) upload();
      needsRedraw_ = true;
      break;
    case SDL_KEYDOWN:
      handleKeyDown(event.key, sink);
      break;
    case SDL_KEYUP:
      keys_.keyUp(event.key);
      break;
    case SDL_TEXTINPUT:
      for (const KeyPress& key : keys_.text(event.text.text)) sink.keyPressed(key);
      break;
    default:
      break;
  }
}

void WindowFrontEnd::handleKeyDown(const SDL_KeyboardEvent& event, InputSink& sink) {
  const SDL_Keycode key = event.keysym.sym;
  const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
    if (event.repeat == 0) toggleFullscreen();
    return;
  }
  for (const KeyPress& press : keys_.keyDown(event)) sink.keyPressed(press);
}

void WindowFrontEnd::toggleFullscreen() {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if ((flags & SDL_WINDOW_FULLSCREEN) == 0) {
    if ((flags & SDL_WINDOW_MAXIMIZED) == 0) {
      windowed_ = SDL_Rect{};
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    // Not every video driver puts the window back as it was.
    if (windowed_.w > 0) {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    SDL_ShowCursor(SDL_ENABLE);
  }
  needsRedraw_ = true;
}

}  // namespace

std::unique_ptr<FrontEnd> makeWindowFrontEnd() {
  // A driver the user named is used as it is; otherwise only ones that show something.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    const std::string drivers = displayDrivers();
    if (drivers.empty()) return nullptr;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // Closing the window, SIGINT and SIGTERM all come as SDL_QUIT: a clean power-off.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
  // A menu left waiting on the screen should not keep the host's screensaver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return nullptr;
  }
  auto frontEnd = std::make_unique<WindowFrontEnd>();
  if (!frontEnd->open()) return nullptr;
  return frontEnd;
}

std::uint32_t sdlWindowId(const FrontEnd& frontEnd) {
  const auto* window = dynamic_cast<const WindowFrontEnd*>(&frontEnd);
  return window != nullptr ? window->windowId() : 0;
}

}  // namespace quirk
