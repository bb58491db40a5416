#include "frontend/window/window.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/window/display.h"
#include "frontend/window/icon.h"
#include "frontend/window/keymap.h"
#include "frontend/window/notice.h"
#include "frontend/window/picture.h"
#include "frontend/window/presenter.h"
#include "frontend/window/quitsignals.h"
#include "frontend/window/screenshot.h"
#include "frontend/window/sdlsubsystem.h"
#include "machine/shownscreen.h"

namespace quirk {
namespace {

constexpr const char* kTitle = "Quirkomatics";
constexpr const char* kMutedTitle = "Quirkomatics (sound off)";

// Room for the window's own frame and title bar, which SDL learns of only once the
// window is on the screen.
constexpr int kFrameAllowance = 48;

// The largest window that fits the desktop's usable area; none when SDL cannot say.
std::optional<WindowSize> roomOnDesktop() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return std::nullopt;
  return WindowSize{usable.w, usable.h - kFrameAllowance};
}

// The scale asked for, brought down to the largest that fits the desktop (with a line
// saying so); else the size asked for, made to fit; else the largest whole multiple of
// 320x240 that fits.
WindowSize startSize(const WindowOptions& options) {
  const std::optional<WindowSize> room = roomOnDesktop();
  const int fitting = room ? std::max(1, std::min(room->width / kShownWidth, room->height / kShownHeight)) : 2;
  if (options.scale) {
    int scale = *options.scale;
    if (room && scale > fitting) {
      std::cerr << "quirk: the window at --scale " << scale << " would not fit the screen (" << room->width << "x"
                << room->height + kFrameAllowance << " free); it takes scale " << fitting << "\n";
      scale = fitting;
    }
    return {kShownWidth * scale, kShownHeight * scale};
  }
  if (options.size) {
    WindowSize size = *options.size;
    if (room) {
      size.width = std::min(size.width, room->width);
      size.height = std::min(size.height, room->height);
    }
    return {std::max(size.width, kShownWidth), std::max(size.height, kShownHeight)};
  }
  return {kShownWidth * fitting, kShownHeight * fitting};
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
  explicit WindowFrontEnd(const WindowOptions& options) : options_(options) {}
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
  void redraw();
  void handle(const SDL_Event& event, InputSink& sink);
  void handleKeyDown(const SDL_KeyboardEvent& event, InputSink& sink);
  void resized(int width, int height);
  void toggleFullscreen();
  void saveScreenshot();
  void toggleSound();
  WindowState leftAs() const;
  // Shows the text over the bottom of the picture for a few seconds.
  void showNotice(const std::string& text);
  void endNotice();
  void markNoticeRows();
  const char* environment(const char* name) const;

  WindowOptions options_;
  QuitSignals quitSignals_;
  int connectionFd_ = -1;  // the display server's, where the wait polls it itself
  bool videoHeld_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  const Screen* shownScreen_ = nullptr;
  std::uint64_t shownVersion_ = 0;
  bool needsRedraw_ = false;
  bool oversized_ = false;  // too large to draw into: being put back
  SDL_Rect windowed_{};     // where the window was before full screen; empty when maximised
  int saneWidth_ = 0;       // the last size it was drawn at
  int saneHeight_ = 0;
  WindowSize windowedSize_;                          // the last size out of full screen
  std::function<void(const WindowState&)> closing_;  // from the options, once the window is open
  KeyMap keys_;
  ShownScreen shown_;  // what frame_ holds of shownScreen_
  ColorFrame frame_{};
  std::vector<std::string> notice_;  // none shown when empty
  std::chrono::steady_clock::time_point noticeEnds_{};
  ColorFrame composed_{};  // frame_ with the notice over it
};

bool WindowFrontEnd::open() {
  videoHeld_ = true;
  // Before the window shows: a signal from then on powers off, whatever the wait.
  quitSignals_.install();
  windowedSize_ = startSize(options_);
  saneWidth_ = windowedSize_.width;
  saneHeight_ = windowedSize_.height;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, saneWidth_, saneHeight_,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) return false;
  SDL_SetWindowMinimumSize(window_, kShownWidth, kShownHeight);
  if (SDL_Surface* icon = makeWindowIcon()) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  const PictureFit fit = options_.fill ? PictureFit::fill : PictureFit::wholeScales;
  if (gpuRendering(window_)) presenter_ = makeRendererPresenter(window_, fit);
  if (!presenter_) presenter_ = makeSurfacePresenter(window_, fit);
  if (!presenter_) return false;
  // Only now: an OpenGL renderer makes SDL put a new X window in the first one's place,
  // and the first one's end would read as the display gone.
  guardDisplay(window_);

  // Mouse events would only wake the machine for nothing.
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  SDL_StartTextInput();
  connectionFd_ = displayConnectionFd(window_);
  if (connectionFd_ < 0) quitSignals_.wakeThroughSdl();
  if (options_.fullscreen) toggleFullscreen();
  needsRedraw_ = true;
  closing_ = options_.closing;
  return true;
}

void WindowFrontEnd::shutdown() {
  if (window_ != nullptr && closing_) std::exchange(closing_, nullptr)(leftAs());
  // Ending with the process, the signals stay caught until it ends: a second one still
  // ends it.
  if (!options_.endsWithProcess) quitSignals_.uninstall();
  // Ending with the process, or with the display gone (every call into it would fail):
  // the window is left to the exit.
  if (options_.endsWithProcess || displayLost()) {
    if (options_.endsWithProcess && window_ != nullptr) hideWithoutWaiting(window_);
    (void)presenter_.release();
    window_ = nullptr;
    videoHeld_ = false;
    return;
  }
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoHeld_) releaseSdlSubsystem(SDL_INIT_VIDEO);
  videoHeld_ = false;
}

void WindowFrontEnd::present(const Screen& screen) {
  if (!presenter_ || displayLost()) return;
  if (&screen != shownScreen_ || screen.version() != shownVersion_) {
    if (&screen != shownScreen_) shown_.forget();
    Bands changed{};
    shown_.update(screen, frame_, changed);
    shownScreen_ = &screen;
    shownVersion_ = screen.version();
    if (!notice_.empty()) {
      composed_ = frame_;
      drawNotice(composed_, notice_);
    }
    presenter_->changed(changed);
    needsRedraw_ = true;
  }
  if (needsRedraw_) redraw();
}

void WindowFrontEnd::redraw() {
  needsRedraw_ = false;
  if (!oversized_ && !displayLost()) presenter_->draw(notice_.empty() ? frame_ : composed_);
}

void WindowFrontEnd::markNoticeRows() {
  Bands rows{};
  for (int y = std::max(noticeTop(notice_.size()), 0); y < kHeight; ++y) rows[y] = kAllBands;
  presenter_->changed(rows);
  needsRedraw_ = true;
}

void WindowFrontEnd::showNotice(const std::string& text) {
  if (!notice_.empty()) markNoticeRows();  // the rows of the one before, should this be shorter
  notice_ = noticeLines(text);
  noticeEnds_ = std::chrono::steady_clock::now() + options_.noticeTime;
  composed_ = frame_;
  drawNotice(composed_, notice_);
  markNoticeRows();
}

void WindowFrontEnd::endNotice() {
  markNoticeRows();
  notice_.clear();
}

void WindowFrontEnd::waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) {
  if (!presenter_) return;
  if (displayLost()) {
    sink.powerOffRequested();
    return;
  }
  // A notice ends on time, whatever the machine waits for.
  if (!notice_.empty()) deadline = std::min(deadline, noticeEnds_);
  // What has come already; with nothing, a wait for more.
  bool signalled = quitSignals_.take();
  SDL_Event event{};
  bool pending = SDL_PollEvent(&event) == 1;
  const auto now = std::chrono::steady_clock::now();
  if (!pending && !signalled && deadline > now && !displayLost()) {
    // Rounded up, so the wait never ends just short of the deadline and polls again.
    const long long waitMs = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    const int timeoutMs = static_cast<int>(std::min<long long>(waitMs, INT_MAX));
    if (connectionFd_ >= 0) {
      // The display's connection and the signals' pipe: SDL_PollEvent reads what came.
      std::array<pollfd, 2> watched{{{connectionFd_, POLLIN, 0}, {quitSignals_.fd(), POLLIN, 0}}};
      ::poll(watched.data(), watched.size(), timeoutMs);
      signalled = quitSignals_.take();
      pending = SDL_PollEvent(&event) == 1;
    } else {
      pending = SDL_WaitEventTimeout(&event, timeoutMs) == 1;
    }
  }
  while (pending && !displayLost()) {
    handle(event, sink);
    pending = SDL_PollEvent(&event) == 1;
  }
  if (signalled || displayLost()) {
    sink.powerOffRequested();
    return;
  }
  if (!notice_.empty() && std::chrono::steady_clock::now() >= noticeEnds_) endNotice();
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
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          resized(event.window.data1, event.window.data2);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          presenter_->invalidate();
          needsRedraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      presenter_->deviceReset();
      needsRedraw_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      presenter_->invalidate();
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

// A window far larger than any screen (a client may ask the server for 32767x32767)
// would need gigabytes to draw into: it is put back to the size it last had.
void WindowFrontEnd::resized(int width, int height) {
  SDL_Rect display{0, 0, 4096, 4096};
  SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display);
  const int largestWidth = std::max(2 * display.w, 2 * kShownWidth);
  const int largestHeight = std::max(2 * display.h, 2 * kShownHeight);
  oversized_ = width > largestWidth || height > largestHeight;
  if (oversized_) {
    SDL_SetWindowSize(window_, saneWidth_, saneHeight_);
  } else {
    saneWidth_ = width;
    saneHeight_ = height;
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) windowedSize_ = {width, height};
  }
  presenter_->invalidate();
  needsRedraw_ = true;
}

void WindowFrontEnd::handleKeyDown(const SDL_KeyboardEvent& event, InputSink& sink) {
  const SDL_Keycode key = event.keysym.sym;
  const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
  const bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
  if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
    if (event.repeat == 0) toggleFullscreen();
    return;
  }
  if (key == SDLK_F12) {
    if (event.repeat == 0) saveScreenshot();
    return;
  }
  if (ctrl && !alt && event.keysym.scancode == SDL_SCANCODE_M) {
    if (event.repeat == 0) toggleSound();
    return;
  }
  // Ctrl+C as in a terminal: the C of the layout, or the key where C is for a layout
  // without Latin letters.
  const bool letterC = key == SDLK_c || (key >= 128 && event.keysym.scancode == SDL_SCANCODE_C);
  if (ctrl && !alt && letterC) {
    sink.powerOffRequested();
    return;
  }
  for (const KeyPress& press : keys_.keyDown(event)) sink.keyPressed(press);
}

void WindowFrontEnd::toggleFullscreen() {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if ((flags & SDL_WINDOW_FULLSCREEN) == 0) {
    SDL_GetWindowSize(window_, &windowedSize_.width, &windowedSize_.height);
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
  presenter_->invalidate();
  needsRedraw_ = true;
}

// The picture as the window shows it, at the window's own scale (640x480 at the least).
void WindowFrontEnd::saveScreenshot() {
  int width = 0;
  int height = 0;
  const int scale = presenter_->outputSize(width, height) ? pictureScale(pictureRect(width, height)) : 0;
  const std::filesystem::path folder =
      picturesFolder([this](const char* name) { return environment(name); }, options_.screenshotFallback);
  auto rgb = std::make_unique<Frame>();
  toRgb(frame_, *rgb);
  try {
    const std::filesystem::path path =
        quirk::saveScreenshot(*rgb, std::max(scale, 2), folder, std::chrono::system_clock::now());
    std::cerr << "quirk: screenshot saved as " << path.string() << "\n";
    // Said as a user would write it: ~ for the home folder.
    std::string shown = path.string();
    const char* home = environment("HOME");
    const std::string homeFolder = home != nullptr ? std::string(home) : std::string();
    if (!homeFolder.empty() && homeFolder != "/" && shown.rfind(homeFolder + "/", 0) == 0) {
      shown = "~" + shown.substr(homeFolder.size());
    }
    showNotice("Screenshot saved as " + shown);
  } catch (const std::exception& error) {
    std::cerr << "quirk: " << error.what() << "\n";
    showNotice(std::string("No screenshot: ") + error.what());
  }
}

const char* WindowFrontEnd::environment(const char* name) const {
  return options_.environment ? options_.environment(name) : std::getenv(name);
}

// From what SDL last heard of the window, so it needs nothing of a display that is gone.
WindowState WindowFrontEnd::leftAs() const {
  WindowState state{windowedSize_, (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0};
  if (!state.fullscreen && !oversized_) SDL_GetWindowSize(window_, &state.size.width, &state.size.height);
  return state;
}

void WindowFrontEnd::toggleSound() {
  if (!options_.toggleSound) return;
  SDL_SetWindowTitle(window_, options_.toggleSound() ? kTitle : kMutedTitle);
}

}  // namespace

std::unique_ptr<FrontEnd> makeWindowFrontEnd(const WindowOptions& options) {
  // A driver the user named is used as it is; otherwise only ones that show something.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    const std::string drivers = displayDrivers();
    if (drivers.empty()) return nullptr;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // Closing the window comes as SDL_QUIT, and so do SIGINT, SIGTERM and SIGHUP, through
  // handlers of ours (see QuitSignals): SDL's own would leave SIGHUP out.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A menu left waiting on the screen should not keep the host's screensaver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return nullptr;
  }
  auto frontEnd = std::make_unique<WindowFrontEnd>(options);
  if (!frontEnd->open()) return nullptr;
  return frontEnd;
}

std::uint32_t sdlWindowId(const FrontEnd& frontEnd) {
  const auto* window = dynamic_cast<const WindowFrontEnd*>(&frontEnd);
  return window != nullptr ? window->windowId() : 0;
}

}  // namespace quirk
