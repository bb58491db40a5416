// The window front end under SDL's dummy video driver (or whatever SDL_VIDEODRIVER
// names, e.g. x11 under xvfb-run): what it shows and which PC keys it hands on.
#include "frontend/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/window/screenshot.h"
#include "machine/screen.h"
#include "tests/support/printers.h"
#include "tests/support/recordingsink.h"

namespace quirk {

std::ostream& operator<<(std::ostream& out, const WindowState& state) {
  return out << state.size.width << "x" << state.size.height << (state.fullscreen ? " full screen" : " windowed");
}

namespace {

using Clock = std::chrono::steady_clock;

using test::RecordingSink;

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode code, Uint16 mod, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = code;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event down(SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
  return keyEvent(SDL_KEYDOWN, sym, code, mod);
}
SDL_Event repeat(SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
  return keyEvent(SDL_KEYDOWN, sym, code, mod, true);
}
SDL_Event up(SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE) { return keyEvent(SDL_KEYUP, sym, code, mod); }

SDL_Event text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
  return event;
}

SDL_Event windowEvent(Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

// A key as the host sends it: key-down, the text it types (if any), key-up.
std::vector<SDL_Event> tap(SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE, const char* typed = nullptr) {
  std::vector<SDL_Event> events{down(sym, code, mod)};
  if (typed != nullptr) events.push_back(text(typed));
  events.push_back(up(sym, code, mod));
  return events;
}

std::vector<SDL_Event> join(std::initializer_list<std::vector<SDL_Event>> parts) {
  std::vector<SDL_Event> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The front end in a window of SDL's dummy driver, drawing into the window's own surface
// as it does where there is no GPU.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 0); }

  void SetUp() override {
    // The host has no pictures folder here: screenshots go to a folder of the test's own.
    std::string shots = (std::filesystem::temp_directory_path() / "quirk-shots-XXXXXX").string();
    ASSERT_NE(::mkdtemp(shots.data()), nullptr);
    options_.screenshotFallback = shots;
    // ... and the home folder is that one too, so no test writes into the user's.
    home_ = shots;
    options_.environment = [this](const char* name) -> const char* {
      return std::string(name) == "HOME" ? home_.c_str() : nullptr;
    };
    options_.noticeTime = std::chrono::milliseconds(300);
    options_.toggleSound = [this] {
      soundOn_ = !soundOn_;
      return soundOn_;
    };
    open();
  }

  void open() {
    if (frontEnd_) frontEnd_->shutdown();
    frontEnd_ = makeWindowFrontEnd(options_);
    ASSERT_NE(frontEnd_, nullptr) << SDL_GetError();
    window_ = SDL_GetWindowFromID(sdlWindowId(*frontEnd_));
    ASSERT_NE(window_, nullptr);
    renderer_ = SDL_GetRenderer(window_);
    frontEnd_->present(screen_);
    pump();
    sink_ = {};
  }

  void TearDown() override {
    if (frontEnd_) frontEnd_->shutdown();
    std::error_code ec;
    std::filesystem::remove_all(options_.screenshotFallback, ec);
  }

  // Hands everything pending to the sink without waiting.
  void pump() { frontEnd_->waitForInput(Clock::now(), sink_); }

  std::vector<KeyPress> send(const std::vector<SDL_Event>& events) {
    sink_.keys.clear();
    for (SDL_Event event : events) {
      if (event.type == SDL_WINDOWEVENT) event.window.windowID = SDL_GetWindowID(window_);
      SDL_PushEvent(&event);
    }
    pump();
    return sink_.keys;
  }

  std::pair<int, int> windowSize() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {width, height};
  }

  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Uint8> rgb;
    Rgb at(int x, int y) const {
      const Uint8* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      return {p[0], p[1], p[2]};
    }
  };

  // What the window shows, from the renderer or from the window's surface.
  Picture readBack() {
    Picture picture;
    if (renderer_ != nullptr) {
      SDL_GetRendererOutputSize(renderer_, &picture.width, &picture.height);
      picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
      EXPECT_EQ(SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, picture.rgb.data(), picture.width * 3),
                0)
          << SDL_GetError();
      return picture;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(SDL_GetWindowSurface(window_), SDL_PIXELFORMAT_RGB24, 0);
    EXPECT_NE(converted, nullptr) << SDL_GetError();
    if (converted == nullptr) return picture;
    picture.width = converted->w;
    picture.height = converted->h;
    for (int y = 0; y < converted->h; ++y) {
      const auto* row = static_cast<const Uint8*>(converted->pixels) + static_cast<std::size_t>(y) * converted->pitch;
      picture.rgb.insert(picture.rgb.end(), row, row + converted->w * 3);
    }
    SDL_FreeSurface(converted);
    return picture;
  }

  // Paints the whole window magenta behind the front end's back.
  void paintOver() {
    if (renderer_ != nullptr) {
      SDL_SetRenderDrawColor(renderer_, 255, 0, 255, 255);
      SDL_RenderClear(renderer_);
    } else {
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 255));
    }
  }

  // Where the picture should be: the largest whole multiple of 320x240, centred.
  static SDL_Rect expectedArea(int width, int height) {
    const int scale = std::min(width / 320, height / 240);
    return SDL_Rect{(width - 320 * scale) / 2, (height - 240 * scale) / 2, 320 * scale, 240 * scale};
  }

  // Every pixel of the screen, looked at in the middle of where it should be drawn, and
  // black bars about the picture.
  void expectShown(const Screen& screen) {
    Frame frame{};
    screen.render(frame);
    const Picture picture = readBack();
    const SDL_Rect area = expectedArea(picture.width, picture.height);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int px = area.x + static_cast<int>((x + 0.5) * area.w / kWidth);
        const int py = area.y + static_cast<int>((y + 0.5) * area.h / kHeight);
        if (picture.at(px, py) != frame[y * kWidth + x] && ++wrong <= 5) {
          ADD_FAILURE() << "screen pixel " << x << "," << y << " at " << px << "," << py;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    const Rgb black{};
    if (area.x > 0) {
      EXPECT_EQ(picture.at(area.x / 2, picture.height / 2), black) << "left of the picture";
      EXPECT_EQ(picture.at(picture.width - 1 - area.x / 2, picture.height / 2), black) << "right of it";
    }
    if (area.y > 0) {
      EXPECT_EQ(picture.at(picture.width / 2, area.y / 2), black) << "above the picture";
      EXPECT_EQ(picture.at(picture.width / 2, picture.height - 1 - area.y / 2), black) << "below it";
    }
  }

  // A picture with something in every corner and a lone pixel in the middle, so any
  // stretch, shift or flip shows.
  static void drawPattern(Screen& screen) {
    screen.setMode(kEgaMode);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) screen.setPixel(x, y, (x / 8 + y / 8) % 16);
    }
    screen.setPixel(0, 0, 15);
    screen.setPixel(319, 199, 12);
    screen.setPixel(160, 100, 14);
    screen.locate(12, 10);
    screen.putText("quirk", 15, 1);
  }

  WindowOptions options_;
  std::string home_;
  bool soundOn_ = true;
  Screen screen_;
  std::unique_ptr<FrontEnd> frontEnd_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  RecordingSink sink_;
};

// The same through each way of drawing: the window's surface, and SDL's renderer (the
// software one, whose picture can be read back; on a GPU it is OpenGL).
class WindowPictureTest : public WindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "renderer") {
      setenv("SDL_RENDER_DRIVER", "software", 1);
    } else {
      unsetenv("SDL_RENDER_DRIVER");
    }
    WindowTest::SetUp();
    ASSERT_EQ(renderer_ != nullptr, std::string(GetParam()) == "renderer");
  }
  void TearDown() override {
    WindowTest::TearDown();
    unsetenv("SDL_RENDER_DRIVER");
  }
};

INSTANTIATE_TEST_SUITE_P(Presenters, WindowPictureTest, ::testing::Values("surface", "renderer"));

TEST_P(WindowPictureTest, ShowsTheScreenAtFourToThree) {
  const auto [width, height] = windowSize();
  EXPECT_EQ(width * 3, height * 4) << "starts at 4:3";
  drawPattern(screen_);
  frontEnd_->present(screen_);
  expectShown(screen_);
}

TEST_P(WindowPictureTest, ShowsTextModeWithTheFont) {
  screen_.clear(7, 1);
  screen_.locate(1, 1);
  screen_.putText("A>GO", 14, 1);
  screen_.locate(25, 30);
  screen_.putText("\x01\xDB end", 15, 4);
  frontEnd_->present(screen_);
  expectShown(screen_);
}

// Lengths of the runs of one colour along a line of the picture.
std::vector<int> runLengths(const std::vector<Rgb>& line) {
  std::vector<int> runs;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i == 0 || line[i] != line[i - 1]) runs.push_back(0);
    ++runs.back();
  }
  return runs;
}

// At any window size every pixel column of the machine is equally wide (no "Pendu lum"),
// and its rows differ in height by one at the most, at 4:3 with black bars.
TEST_P(WindowPictureTest, WholeColumnsAndEvenRowsAtAnySize) {
  for (auto [width, height] : {std::pair{1000, 500}, std::pair{500, 700}, std::pair{957, 611}, std::pair{640, 480}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    SDL_SetWindowSize(window_, width, height);
    pump();
    const SDL_Rect area = expectedArea(width, height);
    const int scale = area.w / 320;

    // Columns of alternate colours, then rows.
    for (const bool columns : {true, false}) {
      screen_.setMode(kEgaMode);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) screen_.setPixel(x, y, ((columns ? x : y) % 2) != 0 ? 15 : 1);
      }
      frontEnd_->present(screen_);
      const Picture picture = readBack();
      ASSERT_EQ(picture.width, width);
      ASSERT_EQ(picture.height, height);
      std::vector<Rgb> line;
      for (int i = 0; i < (columns ? area.w : area.h); ++i) {
        line.push_back(columns ? picture.at(area.x + i, area.y + area.h / 2)
                               : picture.at(area.x + area.w / 2, area.y + i));
      }
      const std::vector<int> runs = runLengths(line);
      ASSERT_EQ(runs.size(), columns ? 320u : 200u);
      const auto [shortest, longest] = std::minmax_element(runs.begin(), runs.end());
      if (columns) {
        EXPECT_EQ(*shortest, scale);
        EXPECT_EQ(*longest, scale);
      } else {
        EXPECT_LE(*longest - *shortest, 1);
      }
    }
    expectShown(screen_);
  }
}

// --fill: the largest 4:3 size at any window size, by nearest neighbour, so columns
// differ by at most one pixel; a whole multiple where that fills 90% of it.
TEST_P(WindowPictureTest, FillTakesTheLargestFourThreeSize) {
  options_.fill = true;
  open();
  const struct {
    int width, height;   // the window
    int shownW, shownH;  // the picture in it
  } cases[] = {          // Twice 320x240 would fill 80% and 79%: the full size instead.
               {800, 600, 800, 600},
               {957, 611, 814, 611},
               // Twice fills 96% of 666x500: kept, every column as wide.
               {1000, 500, 640, 480}};
  for (const auto& c : cases) {
    const int width = c.width;
    const int height = c.height;
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    SDL_SetWindowSize(window_, width, height);
    pump();
    const SDL_Rect area{(width - c.shownW) / 2, (height - c.shownH) / 2, c.shownW, c.shownH};
    screen_.setMode(kEgaMode);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) screen_.setPixel(x, y, (x % 2) != 0 ? 15 : 1);
    }
    frontEnd_->present(screen_);
    const Picture picture = readBack();
    std::vector<Rgb> line;
    for (int i = 0; i < area.w; ++i) line.push_back(picture.at(area.x + i, area.y + area.h / 2));
    const std::vector<int> runs = runLengths(line);
    ASSERT_EQ(runs.size(), 320u);
    const auto [shortest, longest] = std::minmax_element(runs.begin(), runs.end());
    EXPECT_LE(*longest - *shortest, 1);
    const Rgb black{};
    if (area.x > 0) {
      EXPECT_EQ(picture.at(area.x - 1, height / 2), black);
    }
    if (area.y > 0) {
      EXPECT_EQ(picture.at(width / 2, area.y - 1), black);
    }
  }
}

TEST_P(WindowPictureTest, AnUnchangedScreenIsNotDrawnAgain) {
  drawPattern(screen_);
  frontEnd_->present(screen_);
  paintOver();
  frontEnd_->present(screen_);
  EXPECT_EQ(readBack().at(5, 5), (Rgb{255, 0, 255}));

  screen_.setPixel(1, 1, 3);
  frontEnd_->present(screen_);
  if (renderer_ == nullptr) {
    const Picture picture = readBack();
    EXPECT_EQ(picture.at(picture.width - 5, picture.height - 5), (Rgb{255, 0, 255}))
        << "only the changed part is drawn again";
  } else {
    expectShown(screen_);
  }
  paintOver();
  send({windowEvent(SDL_WINDOWEVENT_EXPOSED)});
  expectShown(screen_);

  // A renderer that lost its textures with the device.
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  paintOver();
  send({reset});
  expectShown(screen_);
}

// A client may ask the X server for a window of 32767x32767, which would take gigabytes
// to draw into: the window goes back to its size, and the machine goes on.
// F12 saves the picture and says where over the bottom of the picture, white on blue,
// for a while; then the picture is whole again.
TEST_P(WindowPictureTest, F12SaysWhereThePictureWent) {
  drawPattern(screen_);
  frontEnd_->present(screen_);
  pump();
  send(tap(SDLK_F12, SDL_SCANCODE_F12));
  std::vector<std::filesystem::path> shots;
  for (const auto& entry : std::filesystem::directory_iterator(home_)) shots.push_back(entry.path());
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].filename().string().rfind("quirk-", 0), 0u) << shots[0];

  const Picture noticed = readBack();
  const SDL_Rect area = expectedArea(noticed.width, noticed.height);
  const Rgb blue{0, 0, 170};
  const Rgb white{255, 255, 255};
  int bluePixels = 0;
  int whitePixels = 0;
  // The bottom 20 of the machine's 200 rows: two lines of text and their margins.
  for (int y = area.y + area.h * 181 / 200; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      bluePixels += noticed.at(x, y) == blue ? 1 : 0;
      whitePixels += noticed.at(x, y) == white ? 1 : 0;
    }
  }
  const int pixels = area.w * (area.h - area.h * 181 / 200);
  EXPECT_GT(bluePixels, pixels / 2) << "no notice over the picture";
  EXPECT_GT(whitePixels, pixels / 20) << "no letters on it";

  // The waits end when the notice does, long before the machine's deadline.
  const Clock::time_point begin = Clock::now();
  const int bottom = area.y + area.h - 1;
  do {
    frontEnd_->waitForInput(Clock::now() + std::chrono::seconds(30), sink_);
  } while (readBack().at(area.x, bottom) == blue && Clock::now() - begin < std::chrono::seconds(10));
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(10));
  expectShown(screen_);
}

TEST_P(WindowPictureTest, AHugeWindowIsPutBack) {
  drawPattern(screen_);
  frontEnd_->present(screen_);
  const auto before = windowSize();
  SDL_SetWindowSize(window_, 32767, 32767);
  pump();
  pump();
  EXPECT_EQ(windowSize(), before);
  frontEnd_->present(screen_);
  expectShown(screen_);
  EXPECT_EQ(sink_.powerOffs, 0);
}

// The window starts at the largest whole multiple of 320x240 that fits the desktop, or
// at the one asked for, and full screen when asked.
TEST_F(WindowTest, StartsAtAWholeMultipleThatFits) {
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  const auto [width, height] = windowSize();
  EXPECT_EQ(width % 320, 0);
  EXPECT_EQ(width * 3, height * 4);
  EXPECT_LE(width, usable.w);
  EXPECT_LE(height, usable.h);
  EXPECT_TRUE(width + 320 > usable.w || height + 240 + 48 > usable.h) << "a larger multiple would fit";
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "Quirkomatics");

  options_.scale = 2;
  open();
  EXPECT_EQ(windowSize(), (std::pair{640, 480}));
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);

  options_.fullscreen = true;
  open();
  EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
  send(tap(SDLK_F11, SDL_SCANCODE_F11));
  EXPECT_EQ(windowSize(), (std::pair{640, 480})) << "out of full screen at the size asked for";

  // A scale is at most that: one too large for the desktop is the largest that fits.
  options_.fullscreen = false;
  options_.scale = 16;
  open();
  const auto [fitWidth, fitHeight] = windowSize();
  const int fitting = std::min(usable.w / 320, (usable.h - 48) / 240);
  EXPECT_EQ(fitWidth, 320 * fitting);
  EXPECT_EQ(fitHeight, 240 * fitting);
}

// A size asked for is the start size, made to fit the desktop, and a scale wins over
// it. As it closes, the window tells once its last size out of full screen and whether
// it was full screen.
TEST_F(WindowTest, StartsAtASizeAskedForAndTellsHowItWasLeft) {
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  auto told = std::make_shared<std::vector<WindowState>>();
  options_.closing = [told](const WindowState& state) { told->push_back(state); };
  options_.size = WindowSize{700, 500};
  open();
  EXPECT_EQ(windowSize(), (std::pair{700, 500}));
  SDL_SetWindowSize(window_, 800, 650);
  pump();
  send(tap(SDLK_F11, SDL_SCANCODE_F11));
  ASSERT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);

  options_.size = WindowSize{usable.w + 500, usable.h + 500};
  open();
  EXPECT_EQ(windowSize(), (std::pair{usable.w, usable.h - 48})) << "not made to fit the desktop";
  frontEnd_->shutdown();
  frontEnd_->shutdown();

  options_.scale = 2;
  open();
  EXPECT_EQ(windowSize(), (std::pair{640, 480}));
  SDL_SetWindowSize(window_, 32767, 32767);
  pump();
  frontEnd_->shutdown();

  ASSERT_EQ(told->size(), 3u);
  const WindowState expected[] = {{{800, 650}, true}, {{usable.w, usable.h - 48}, false}, {{640, 480}, false}};
  for (std::size_t i = 0; i < told->size(); ++i) EXPECT_EQ((*told)[i], expected[i]) << i;
}

// Ctrl+M turns the host's sound off and on, says so in the title, and is no PC key.
TEST_F(WindowTest, CtrlMTurnsTheSoundOffAndOn) {
  EXPECT_TRUE(send(tap(SDLK_m, SDL_SCANCODE_M, KMOD_LCTRL)).empty());
  EXPECT_FALSE(soundOn_);
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "Quirkomatics (sound off)");
  EXPECT_TRUE(send(tap(SDLK_m, SDL_SCANCODE_M, KMOD_RCTRL)).empty());
  EXPECT_TRUE(soundOn_);
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "Quirkomatics");
  EXPECT_EQ(send(tap(SDLK_m, SDL_SCANCODE_M, KMOD_NONE, "m")), std::vector<KeyPress>{KeyPress::character('m')});
  EXPECT_TRUE(soundOn_);
}

TEST_F(WindowTest, FullscreenTogglesAndComesBackToTheSameWindow) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  for (const auto& toggle : {tap(SDLK_F11, SDL_SCANCODE_F11), tap(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT)}) {
    EXPECT_TRUE(send(toggle).empty()) << "the toggle is no PC key";
    EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_TRUE(send(toggle).empty());
    EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
    int nowWidth = 0;
    int nowHeight = 0;
    SDL_GetWindowSize(window_, &nowWidth, &nowHeight);
    EXPECT_EQ(nowWidth, width);
    EXPECT_EQ(nowHeight, height);
  }
}

TEST_F(WindowTest, ClosingTheWindowPowersOff) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  pump();
  EXPECT_GE(sink_.powerOffs, 1);
}

// SIGINT, SIGTERM and SIGHUP end a wait at once and power off, as closing the window does.
TEST_F(WindowTest, QuitSignalsPowerOff) {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    open();  // a fresh window: a second signal to the same one would end the process
    std::thread sender([signalNumber] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::kill(::getpid(), signalNumber);
    });
    const Clock::time_point begin = Clock::now();
    while (sink_.powerOffs == 0 && Clock::now() - begin < std::chrono::seconds(20)) {
      frontEnd_->waitForInput(Clock::now() + std::chrono::seconds(30), sink_);
    }
    sender.join();
    EXPECT_EQ(sink_.powerOffs, 1);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(20));
  }
  // One that comes as soon as the window shows, before any wait, is kept for the first.
  open();
  ::kill(::getpid(), SIGTERM);
  frontEnd_->waitForInput(Clock::now() + std::chrono::seconds(30), sink_);
  EXPECT_EQ(sink_.powerOffs, 1);
}

// Ctrl+C powers off as in a terminal, on the C of any layout, and is no PC key; C alone
// and Ctrl with another letter are not it.
TEST_F(WindowTest, CtrlCPowersOff) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    int powerOffs;
  };
  const std::vector<Case> cases = {
      {"left Ctrl", tap(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL), 1},
      {"right Ctrl", tap(SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL), 1},
      {"a layout where C is elsewhere (Dvorak's I key)", tap(SDLK_c, SDL_SCANCODE_I, KMOD_LCTRL), 1},
      {"a layout without Latin letters", tap(0x441, SDL_SCANCODE_C, KMOD_LCTRL), 1},
      {"Ctrl+Alt+C", tap(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LALT), 0},
      {"Ctrl+X", tap(SDLK_x, SDL_SCANCODE_X, KMOD_LCTRL), 0},
  };
  for (const Case& test : cases) {
    sink_.powerOffs = 0;
    EXPECT_TRUE(send(test.events).empty()) << test.name;
    EXPECT_EQ(sink_.powerOffs, test.powerOffs) << test.name;
  }
  EXPECT_EQ(send(tap(SDLK_c, SDL_SCANCODE_C, KMOD_NONE, "c")), std::vector<KeyPress>{KeyPress::character('c')});
  EXPECT_EQ(sink_.powerOffs, 0);
}

// A name already taken, by anything, moves the screenshot on to the next; nothing is
// written over or through a link.
TEST(Screenshots, TakeTheNextFreeNameAndNeverWriteThroughALink) {
  std::string made = (std::filesystem::temp_directory_path() / "quirk-names-XXXXXX").string();
  ASSERT_NE(::mkdtemp(made.data()), nullptr);
  const std::filesystem::path folder = made;
  const std::filesystem::path outside = folder / "outside.txt";
  std::FILE* file = std::fopen(outside.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("keep", file);
  std::fclose(file);
  // 12:00:00 local time, whatever the zone.
  std::tm noon{};
  noon.tm_year = 2024 - 1900;
  noon.tm_mon = 4;
  noon.tm_mday = 1;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&noon));
  const std::string base = "quirk-2024-05-01-120000";
  std::FILE* taken = std::fopen((folder / (base + ".png")).c_str(), "w");
  ASSERT_NE(taken, nullptr);
  std::fclose(taken);
  std::filesystem::create_symlink(folder / "nowhere", folder / (base + "-2.png"));
  std::filesystem::create_symlink(outside, folder / (base + "-3.png"));
  std::filesystem::create_directory(folder / (base + "-4.png"));

  Frame frame{};
  const std::filesystem::path saved = saveScreenshot(frame, 2, folder, when);
  EXPECT_EQ(saved, folder / (base + "-5.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(saved)));
  EXPECT_GT(std::filesystem::file_size(saved), 0u);
  EXPECT_EQ(std::filesystem::file_size(folder / (base + ".png")), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
  EXPECT_EQ(std::filesystem::file_size(outside), 4u);

  // A folder that cannot be written says so.
  EXPECT_THROW(saveScreenshot(frame, 2, folder / "missing", when), std::runtime_error);
  std::filesystem::remove_all(folder);
}

struct KeyCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<KeyPress> expected;
};

const KeyPress kCaps = KeyPress::capsLock();
KeyPress ch(char c) { return KeyPress::character(c); }
KeyPress ext(std::uint8_t code) { return KeyPress::extended(code); }

TEST_F(WindowTest, HostKeysArriveAsPcKeys) {
  const Uint16 shift = KMOD_LSHIFT;
  const Uint16 caps = KMOD_CAPS;
  const std::vector<KeyCase> cases = {
      // Letters take their case from Shift alone; the host's Caps Lock is not the PC's.
      {"r", tap(SDLK_r, SDL_SCANCODE_R, KMOD_NONE, "r"), {ch('r')}},
      {"Shift+R", tap(SDLK_r, SDL_SCANCODE_R, shift, "R"), {ch('R')}},
      {"r, host Caps Lock on", tap(SDLK_r, SDL_SCANCODE_R, caps, "R"), {ch('r')}},
      {"Shift+R, host Caps Lock on", tap(SDLK_r, SDL_SCANCODE_R, shift | caps, "r"), {ch('R')}},
      {"right Shift+Z", tap(SDLK_z, SDL_SCANCODE_Z, KMOD_RSHIFT, "Z"), {ch('Z')}},
      {"a layout without Latin letters", tap(0x0439, SDL_SCANCODE_Q, KMOD_NONE, "\xD0\xB9"), {ch('q')}},
      {"Ctrl+R", tap(SDLK_r, SDL_SCANCODE_R, KMOD_LCTRL), {}},
      // Digits and punctuation are what the layout types.
      {"1", tap(SDLK_1, SDL_SCANCODE_1, KMOD_NONE, "1"), {ch('1')}},
      {"Shift+1", tap(SDLK_1, SDL_SCANCODE_1, shift, "!"), {ch('!')}},
      {"9, host Caps Lock on", tap(SDLK_9, SDL_SCANCODE_9, caps, "9"), {ch('9')}},
      {"minus", tap(SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, "-"), {ch('-')}},
      {"Shift+;", tap(SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, shift, ":"), {ch(':')}},
      {"space", tap(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, " "), {ch(' ')}},
      {"e acute", tap(SDLK_2, SDL_SCANCODE_2, KMOD_NONE, "\xC3\xA9"), {ch(static_cast<char>(130))}},
      {"keypad 8, Num Lock on", tap(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, "8"), {ch('8')}},
      // Control keys.
      {"Enter", tap(SDLK_RETURN, SDL_SCANCODE_RETURN), {ch(13)}},
      {"keypad Enter", tap(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), {ch(13)}},
      {"Esc", tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), {ch(27)}},
      {"Tab", tap(SDLK_TAB, SDL_SCANCODE_TAB), {ch(9)}},
      {"Backspace", tap(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE), {ch(8)}},
      // Extended keys.
      {"Up", tap(SDLK_UP, SDL_SCANCODE_UP), {ext(scan::kUp)}},
      {"Down", tap(SDLK_DOWN, SDL_SCANCODE_DOWN), {ext(scan::kDown)}},
      {"Left", tap(SDLK_LEFT, SDL_SCANCODE_LEFT), {ext(scan::kLeft)}},
      {"Right", tap(SDLK_RIGHT, SDL_SCANCODE_RIGHT), {ext(scan::kRight)}},
      {"Shift+Right", tap(SDLK_RIGHT, SDL_SCANCODE_RIGHT, shift), {ext(scan::kRight)}},
      {"Home", tap(SDLK_HOME, SDL_SCANCODE_HOME), {ext(scan::kHome)}},
      {"End", tap(SDLK_END, SDL_SCANCODE_END), {ext(scan::kEnd)}},
      {"PgUp", tap(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP), {ext(scan::kPgUp)}},
      {"PgDn", tap(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN), {ext(scan::kPgDn)}},
      {"keypad 8, Num Lock off", tap(SDLK_KP_8, SDL_SCANCODE_KP_8), {ext(scan::kUp)}},
      {"keypad 3, Num Lock off", tap(SDLK_KP_3, SDL_SCANCODE_KP_3), {ext(scan::kPgDn)}},
      {"F1", tap(SDLK_F1, SDL_SCANCODE_F1), {ext(59)}},
      {"F5", tap(SDLK_F5, SDL_SCANCODE_F5), {ext(63)}},
      {"F10", tap(SDLK_F10, SDL_SCANCODE_F10), {ext(68)}},
      {"F12", tap(SDLK_F12, SDL_SCANCODE_F12), {}},
      // Caps Lock: one stroke for each press, however the host reports the lock.
      {"Caps Lock", tap(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK), {kCaps}},
      {"Caps Lock, lock already on", tap(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, caps), {kCaps}},
      {"Caps Lock twice",
       join({tap(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK), tap(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, caps)}),
       {kCaps, kCaps}},
      {"Caps Lock held",
       {down(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK), repeat(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK),
        repeat(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK), up(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK)},
       {kCaps}},
      {"Caps Lock down twice with no release between",
       {down(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK), down(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK),
        up(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK)},
       {kCaps}},
      {"Caps Lock pressed, focus lost with it down, pressed again",
       {down(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
        down(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK), up(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK)},
       {kCaps, kCaps}},
      // Held keys repeat.
      {"r held",
       {down(SDLK_r, SDL_SCANCODE_R), text("r"), repeat(SDLK_r, SDL_SCANCODE_R), text("r"),
        repeat(SDLK_r, SDL_SCANCODE_R), text("r"), up(SDLK_r, SDL_SCANCODE_R)},
       {ch('r'), ch('r'), ch('r')}},
      {"Down held",
       {down(SDLK_DOWN, SDL_SCANCODE_DOWN), repeat(SDLK_DOWN, SDL_SCANCODE_DOWN), up(SDLK_DOWN, SDL_SCANCODE_DOWN)},
       {ext(scan::kDown), ext(scan::kDown)}},
      {"7 held",
       {down(SDLK_7, SDL_SCANCODE_7), text("7"), repeat(SDLK_7, SDL_SCANCODE_7), text("7")},
       {ch('7'), ch('7')}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(send(c.events), c.expected);
  }
}

TEST_F(WindowTest, WaitsUntilTheDeadlineWhenNothingComes) {
  const auto start = Clock::now();
  frontEnd_->waitForInput(start + std::chrono::milliseconds(80), sink_);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(70));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  EXPECT_TRUE(sink_.keys.empty());
}

TEST_F(WindowTest, APastDeadlineOnlyLooks) {
  const auto start = Clock::now();
  frontEnd_->waitForInput(start - std::chrono::seconds(1), sink_);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
}

TEST_F(WindowTest, AKeyEndsTheWaitEarly) {
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SDL_Event event = down(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    SDL_PushEvent(&event);
  });
  const auto start = Clock::now();
  while (sink_.keys.empty() && Clock::now() - start < std::chrono::seconds(5)) {
    frontEnd_->waitForInput(start + std::chrono::seconds(5), sink_);
  }
  const auto waited = Clock::now() - start;
  typist.join();
  EXPECT_EQ(sink_.keys, std::vector<KeyPress>{ch(27)});
  EXPECT_LT(waited, std::chrono::seconds(2));
}

}  // namespace
}  // namespace quirk
