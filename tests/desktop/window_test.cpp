// The real quirk binary in a window on a virtual X server: what the window shows next to
// what the machine drew, and keys typed on the X keyboard reaching the programs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktop/childprocess.h"
#include "tests/desktop/picture.h"
#include "tests/desktop/xvfb.h"
#include "tests/support/setupdat.h"
#include "tests/support/tempdisk.h"

namespace quirk::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// How long a check waits for what it looks for: long, since a busy machine (CI on two
// cores, other suites beside this one) may take a while; a passing check returns as
// soon as it holds.
constexpr seconds kPatience{60};

constexpr int kMachineWidth = 320;
constexpr int kMachineHeight = 200;

// Part of the machine's 320x200 picture; right and bottom are not in it.
struct Region {
  int left = 0;
  int top = 0;
  int right = kMachineWidth;
  int bottom = kMachineHeight;
};

constexpr Region kWholePicture{};
// The splash's border band is redrawn in random colours every tick; inside it all stays.
constexpr Region kInsideSplashBand{20, 20, 300, 180};

constexpr const char* kTitle = "Quirkomatics";

// Where the window shows the 320x200 picture: the largest whole multiple of 320x240,
// centred.
WindowPlace pictureArea(const WindowPlace& window) {
  const int scale = std::min(window.width / 320, window.height / 240);
  WindowPlace area{0, 0, 320 * scale, 240 * scale};
  area.x = window.x + (window.width - area.width) / 2;
  area.y = window.y + (window.height - area.height) / 2;
  return area;
}

Picture blackPicture() {
  return Picture{kMachineWidth, kMachineHeight, std::vector<std::uint8_t>(kMachineWidth * kMachineHeight * 3)};
}

// The 320x200 picture shown in an area of the screen: for each of the machine's pixels,
// the screen's pixel at its middle.
Picture shownPicture(const Picture& screen, const WindowPlace& /*window*/, const WindowPlace& area) {
  Picture shown;
  shown.width = kMachineWidth;
  shown.height = kMachineHeight;
  for (int y = 0; y < kMachineHeight; ++y) {
    for (int x = 0; x < kMachineWidth; ++x) {
      const int screenX = area.x + static_cast<int>((x + 0.5) * area.width / kMachineWidth);
      const int screenY = area.y + static_cast<int>((y + 0.5) * area.height / kMachineHeight);
      const Colour colour = screen.at(screenX, screenY);
      shown.rgb.push_back(static_cast<std::uint8_t>(colour.rgb >> 16));
      shown.rgb.push_back(static_cast<std::uint8_t>(colour.rgb >> 8));
      shown.rgb.push_back(static_cast<std::uint8_t>(colour.rgb));
    }
  }
  return shown;
}

// The 320x200 picture the window shows, at the largest whole multiple of 320x240.
Picture shownPicture(const Picture& screen, const WindowPlace& window) {
  return shownPicture(screen, window, pictureArea(window));
}

// The pixels of the region where two 320x200 pictures differ, the first few described.
struct Differences {
  int count = 0;
  std::string firstFew;
};

Differences compare(const Picture& shown, const Picture& machine, const Region& region) {
  Differences differences;
  for (int y = region.top; y < region.bottom; ++y) {
    for (int x = region.left; x < region.right; ++x) {
      if (shown.at(x, y) == machine.at(x, y)) continue;
      if (++differences.count <= 5) {
        std::ostringstream line;
        line << "  (" << x << "," << y << ") shows " << shown.at(x, y) << ", the machine drew " << machine.at(x, y)
             << "\n";
        differences.firstFew += line.str();
      }
    }
  }
  return differences;
}

// Pixels outside the region where two 320x200 pictures differ.
int changedOutside(const Picture& before, const Picture& after, const Region& region) {
  int changed = 0;
  for (int y = 0; y < kMachineHeight; ++y) {
    for (int x = 0; x < kMachineWidth; ++x) {
      const bool inside = x >= region.left && x < region.right && y >= region.top && y < region.bottom;
      if (!inside && before.at(x, y) != after.at(x, y)) ++changed;
    }
  }
  return changed;
}

// Screen pixels of the window beside the picture area that are not black, every 4th.
int litBesideThePicture(const Picture& screen, const WindowPlace& window) {
  const WindowPlace area = pictureArea(window);
  int lit = 0;
  for (int y = window.y; y < window.y + window.height; y += 4) {
    for (int x = window.x; x < window.x + window.width; x += 4) {
      const bool inArea = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      if (!inArea && screen.at(x, y).rgb != 0) ++lit;
    }
  }
  return lit;
}

// Screen pixels, along the middle of every machine row, that do not show the machine's
// pixel of their column when every column is drawn the same whole number of pixels wide.
int unevenColumns(const Picture& screen, const WindowPlace& window, const Picture& machine) {
  const WindowPlace area = pictureArea(window);
  const int scale = area.width / kMachineWidth;
  int wrong = 0;
  for (int y = 0; y < kMachineHeight; ++y) {
    const int screenY = area.y + static_cast<int>((y + 0.5) * area.height / kMachineHeight);
    for (int screenX = area.x; screenX < area.x + area.width; ++screenX) {
      if (screen.at(screenX, screenY) != machine.at((screenX - area.x) / scale, y)) ++wrong;
    }
  }
  return wrong;
}

// The trace's events, without the clock.
std::vector<std::string> traceEvents(const std::filesystem::path& path) {
  std::vector<std::string> events;
  std::istringstream lines(slurp(path));
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) events.push_back(line.substr(space + 1));
  }
  return events;
}

int countStartingWith(const std::vector<std::string>& events, const std::string& prefix) {
  int count = 0;
  for (const std::string& event : events) count += event.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

// One look at the screen: the window where it was, and the picture it showed.
struct Look {
  WindowPlace window;
  Picture shown;  // 320x200
  Differences differences;
};

// One quirk in a window on an X server of the test's own.
class WindowRun : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xwd", "xwininfo", "convert"}) {
      if (!haveProgram(tool)) GTEST_SKIP() << tool << " is not installed (tools/install-deps)";
    }
    // With no display to open, a quirk built without the window says so.
    const CommandResult probe =
        runCommand("DISPLAY= SDL_VIDEODRIVER=x11 " + std::string(QUIRK_BINARY) + " --display window --exit --disk " +
                   shellQuoted(disk_.path().string()) + " SETUP 2>&1");
    if (probe.output.find("without the window") != std::string::npos) GTEST_SKIP() << probe.output;
    xvfb_ = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb_->started()) << xvfb_->failure();
    disk_.write("setup.dat", test::defaultSetupDat());
  }

  void TearDown() override {
    if (quirk_ && HasFailure()) {
      std::cerr << "quirk's output:\n" << quirk_->output() << "trace:\n" << slurp(tracePath());
    }
    quirk_.reset();
  }

  static void needXdotool() {
    if (!haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed (tools/install-deps)";
  }

  std::filesystem::path tracePath() const { return out_.path() / "trace.txt"; }
  std::filesystem::path screenshotPath() const { return out_.path() / "shot.png"; }
  const std::string& display() const { return xvfb_->display(); }
  std::vector<std::string> events() const { return traceEvents(tracePath()); }

  // The picture a headless machine leaves at power-off after the same keys: the state
  // a window run is in once its script is used up.
  Picture headlessPicture(const std::string& keys, const std::string& command) {
    const std::filesystem::path path = out_.path() / "headless.png";
    const CommandResult ran = runCommand(std::string(QUIRK_BINARY) + " --display headless --disk " +
                                         shellQuoted(disk_.path().string()) + " --keys " + shellQuoted(keys) +
                                         " --screenshot " + shellQuoted(path.string()) + " " + command + " 2>&1");
    EXPECT_EQ(ran.status, 0) << ran.output;
    const auto picture = readPicture(path);
    EXPECT_TRUE(picture && picture->width == kMachineWidth && picture->height == kMachineHeight);
    return picture.value_or(blackPicture());
  }

  void startQuirk(const std::vector<std::string>& options, const std::vector<EnvChange>& moreEnv = {}) {
    std::vector<std::string> argv{QUIRK_BINARY,   "--display",
                                  "window",       "--mute",
                                  "--disk",       disk_.path().string(),
                                  "--trace",      tracePath().string(),
                                  "--screenshot", screenshotPath().string()};
    argv.insert(argv.end(), options.begin(), options.end());
    std::filesystem::remove(tracePath());
    std::filesystem::remove(screenshotPath());
    // This X server and no other, whatever desktop the tests are run from. Under the
    // sanitizer no leak report: libdbus and the GL driver SDL loads keep memory to the
    // end, which is none of quirk's (its own leaks show in the headless runs).
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    std::vector<EnvChange> env{
        {"DISPLAY", display()},
        {"SDL_VIDEODRIVER", "x11"},
        {"XDG_STATE_HOME", state_.path().string()},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"ASAN_OPTIONS", std::string(asanOptions != nullptr ? asanOptions : "") + ":detect_leaks=0"}};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    quirk_ = std::make_unique<ChildProcess>(argv, env, out_.path() / "quirk.log");
  }

  // Waits for the quirk window to be on the screen.
  bool waitForWindow() {
    return waitUntil([&] { return findWindow(display(), kTitle).has_value() || !quirk_->running(); }, kPatience) &&
           quirk_->running();
  }

  // Looks at the screen until the window shows the machine's picture in the region
  // (and has the size asked for); the last look when it never does.
  Look waitForPicture(const Picture& machine, const Region& region, int width = 0, int height = 0) {
    Look look;
    look.differences = Differences{1, "  no look at the window could be taken\n"};
    waitUntil(
        [&] {
          const auto window = findWindow(display(), kTitle);
          if (!window || (width > 0 && (window->width != width || window->height != height))) return false;
          const auto screen = grabScreen(display());
          if (!screen) return false;
          look.window = *window;
          look.shown = shownPicture(*screen, *window);
          look.differences = compare(look.shown, machine, region);
          return look.differences.count == 0;
        },
        kPatience);
    return look;
  }

  // Waits until the trace holds at least count events that start with the prefix.
  bool waitForEvent(const std::string& prefix, int count = 1) {
    return waitUntil([&] { return countStartingWith(events(), prefix) >= count; }, kPatience);
  }

  CommandResult xdotool(const std::string& arguments) {
    return runCommand("DISPLAY=" + display() + " timeout 60 xdotool " + arguments + " 2>&1");
  }

  // The key goes to the window with the focus, as from the X keyboard.
  void press(const std::string& keyName) {
    // A program starts each key wait with a drain, which would throw away a key typed
    // while the last one's tone still plays.
    std::this_thread::sleep_for(milliseconds(400));
    const CommandResult typed = xdotool("key " + shellQuoted(keyName));
    EXPECT_EQ(typed.status, 0) << typed.output;
  }

  // What the window's state file holds.
  std::string keptState() const { return slurp(state_.path() / "quirk" / "window"); }

  std::unique_ptr<Xvfb> xvfb_;
  TempDisk disk_;
  TempDisk out_;
  TempDisk state_;  // the user's state folder
  std::unique_ptr<ChildProcess> quirk_;
};

struct StillScreen {
  const char* name;
  const char* command;
  const char* keys;  // the window stays on the screen they lead to, waiting for a real key
};

// The window shows the machine's picture pixel for pixel, and quirk's own screenshot,
// written when SIGTERM powers the machine off cleanly, is what the window showed.
TEST_F(WindowRun, ShowsTheMachinesPictureAtFourThree) {
  const StillScreen cases[] = {
      {"menu", "PICKER7", "xx"},
      {"setup's first question", "SETUP", ""},
  };
  for (const StillScreen& screen : cases) {
    SCOPED_TRACE(screen.name);
    const Picture expected = headlessPicture(screen.keys, screen.command);
    startQuirk({"--keys", screen.keys, screen.command});
    ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";

    const Look look = waitForPicture(expected, kWholePicture);
    EXPECT_EQ(look.differences.count, 0) << look.differences.firstFew;

    quirk_->sendSignal(SIGTERM);
    ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();
    const std::vector<std::string> trace = events();
    EXPECT_TRUE(!trace.empty() && trace.back() == "poweroff");
    const auto own = readPicture(screenshotPath());
    ASSERT_TRUE(own) << "no --screenshot at power-off";
    const Differences fromOwn = compare(look.shown, *own, kWholePicture);
    EXPECT_EQ(fromOwn.count, 0) << fromOwn.firstFew;
    quirk_.reset();
  }
}

// Through OpenGL (software here) as well: SDL puts a window of its own in the first
// one's place for the renderer, and that is no reason to power off.
TEST_F(WindowRun, ShowsTheMenuThroughAnOpenGlRendererToo) {
  const Picture expected = headlessPicture("xx", "PICKER7");
  startQuirk({"--keys", "xx", "PICKER7"}, {{"SDL_RENDER_DRIVER", "opengl"}});
  ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
  const Look look = waitForPicture(expected, kWholePicture);
  EXPECT_EQ(look.differences.count, 0) << look.differences.firstFew;
  ASSERT_TRUE(quirk_->running()) << quirk_->output();
  quirk_->sendSignal(SIGTERM);
  ASSERT_EQ(quirk_->waitForExit(seconds(10)), 0) << quirk_->output();
  EXPECT_EQ(countStartingWith(events(), "mode 0"), 2) << "the menu came";
}

// The splash in the window while it runs: the panel and logo stay as drawn, in the
// panel's light blue, while the band about them changes colour tick by tick.
TEST_F(WindowRun, SplashRipplesAroundAStillPanel) {
  const Picture expected = headlessPicture("x", "PICKER7");
  startQuirk({"--keys", "x", "PICKER7"});
  ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";

  const Look first = waitForPicture(expected, kInsideSplashBand);
  EXPECT_EQ(first.differences.count, 0) << first.differences.firstFew;
  const int panelCorners[][2] = {{36, 54}, {283, 54}, {36, 126}, {283, 126}};
  for (const auto& corner : panelCorners) {
    EXPECT_EQ(first.shown.at(corner[0], corner[1]), Colour{0x5555FF}) << "at (" << corner[0] << "," << corner[1] << ")";
  }

  // Half a second is nine ticks, nine outlines of the band in new colours.
  std::this_thread::sleep_for(milliseconds(500));
  const Look later = waitForPicture(expected, kInsideSplashBand);
  EXPECT_EQ(later.differences.count, 0) << later.differences.firstFew;
  EXPECT_GT(changedOutside(first.shown, later.shown, kInsideSplashBand), 0) << "the band stood still";
  EXPECT_EQ(countStartingWith(events(), "mode 0"), 1) << "the splash ended without a key";
}

// A window made wider or taller than 4:3 shows the picture at 4:3 in its middle,
// black beside it.
TEST_F(WindowRun, KeepsFourThreeWhenResized) {
  needXdotool();
  const Picture expected = headlessPicture("xx", "PICKER7");
  startQuirk({"--keys", "xx", "PICKER7"});
  ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
  ASSERT_EQ(waitForPicture(expected, kWholePicture).differences.count, 0);

  const int sizes[][2] = {{1000, 600}, {1000, 500}, {480, 720}, {640, 480}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    const CommandResult resized = xdotool("search --sync --name '^Quirkomatics$' windowsize --sync " +
                                          std::to_string(size[0]) + " " + std::to_string(size[1]));
    ASSERT_EQ(resized.status, 0) << resized.output;
    const Look look = waitForPicture(expected, kWholePicture, size[0], size[1]);
    EXPECT_EQ(look.differences.count, 0) << look.differences.firstFew;
    const auto screen = grabScreen(display());
    ASSERT_TRUE(screen);
    EXPECT_EQ(litBesideThePicture(*screen, look.window), 0);
    EXPECT_EQ(unevenColumns(*screen, look.window, expected), 0) << "a machine column shown wider than another";
  }
}

// The window comes back as it was left: at the size it was made, full screen when it was;
// a scale asked for wins over the size kept. (With no window manager on the X server a
// full-screen window keeps its size, drawn as if it had the screen's: only the state
// file tells full screen.)
TEST_F(WindowRun, ComesBackAsItWasLeft) {
  needXdotool();
  const Picture expected = headlessPicture("xx", "PICKER7");
  const struct {
    const char* name;
    std::vector<std::string> options;
    WindowPlace start;   // its size, and the picture drawn at it; not looked at when 0
    const char* action;  // xdotool's, on the window
    const char* kept;
  } runs[] = {
      {"first",
       {"--scale", "2"},
       {0, 0, 640, 480},
       "windowsize --sync 1000 600",
       "size = 1000x600\nfullscreen = off\n"},
      {"again", {}, {0, 0, 1000, 600}, "windowfocus --sync key F11", "size = 1000x600\nfullscreen = on\n"},
      {"full screen", {}, {}, "", "size = 1000x600\nfullscreen = on\n"},
      {"a scale", {"--scale", "2"}, {0, 0, 640, 480}, "", "size = 640x480\nfullscreen = off\n"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    std::vector<std::string> options = run.options;
    options.insert(options.end(), {"--keys", "xx", "PICKER7"});
    startQuirk(options);
    ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
    if (run.start.width > 0) {
      EXPECT_EQ(waitForPicture(expected, kWholePicture, run.start.width, run.start.height).differences.count, 0)
          << "not drawn at " << run.start.width << "x" << run.start.height;
    }
    if (*run.action != '\0') {
      const CommandResult done = xdotool(std::string("search --sync --name '^Quirkomatics$' ") + run.action);
      ASSERT_EQ(done.status, 0) << done.output;
      // Drawn at the new size, and a key given the time to arrive.
      waitForPicture(expected, kWholePicture, 1000, 600);
      std::this_thread::sleep_for(milliseconds(300));
    }
    quirk_->sendSignal(SIGTERM);
    ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();
    EXPECT_EQ(keptState(), run.kept);
    quirk_.reset();
  }

  // A state that cannot be kept is a line on stderr, and the run ends as well as ever.
  std::filesystem::remove_all(state_.path() / "quirk");
  { std::ofstream(state_.path() / "quirk") << "a file"; }
  startQuirk({"--keys", "xx", "PICKER7"});
  ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
  quirk_->sendSignal(SIGTERM);
  ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();
  const std::string output = quirk_->output();
  const std::size_t line = output.find("quirk: cannot keep the window's size in " + (state_.path() / "quirk").string());
  EXPECT_NE(line, std::string::npos) << output;
  EXPECT_EQ(output.find("quirk: cannot keep", line + 1), std::string::npos) << output;
}

// Keys from the X keyboard reach the menu: R chains to the third activity, any key
// there comes back, and with the Caps Lock key pressed (the menu puts Caps Lock straight
// back on) the r key still gives the capital R; Esc ends the menu and --exit powers off.
TEST_F(WindowRun, MenuTakesKeysFromTheXKeyboard) {
  needXdotool();
  startQuirk({"--keys", "xx", "--exit", "PICKER7"});
  ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
  const CommandResult focused = xdotool("search --sync --name '^Quirkomatics$' windowfocus --sync");
  ASSERT_EQ(focused.status, 0) << focused.output;
  ASSERT_TRUE(waitForEvent("mode 0", 2)) << "the menu did not come";

  const std::string chainToRocketSled =
      "chain p3 lastChoice=3 monitor=2 sound=1 highlightColor=14 driveSpec=\"A:\" extraFlag=1 metric=0";
  press("r");
  ASSERT_TRUE(waitForEvent("start p3")) << "r did not choose Rocket Sled";
  EXPECT_EQ(countStartingWith(events(), chainToRocketSled), 1);
  press("x");
  ASSERT_TRUE(waitForEvent("start PICKER7", 2)) << "the activity did not go back to the menu";

  press("Caps_Lock");
  ASSERT_TRUE(waitForEvent("caps off")) << "the Caps Lock key did not reach the machine";
  ASSERT_TRUE(waitForEvent("caps on", 2)) << "the menu did not put Caps Lock back on";
  press("r");
  ASSERT_TRUE(waitForEvent("start p3", 2)) << "r with Caps Lock pressed did not choose Rocket Sled";
  EXPECT_EQ(countStartingWith(events(), chainToRocketSled), 2);
  press("x");
  ASSERT_TRUE(waitForEvent("start PICKER7", 3));

  press("Escape");
  EXPECT_EQ(quirk_->waitForExit(kPatience), 0) << "Esc did not end the menu";
  const std::vector<std::string> trace = events();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[trace.size() - 2], "end PICKER7");
  EXPECT_EQ(trace.back(), "poweroff");
}

// Setup turns Caps Lock on and leaves the key to the user: pressed, it goes off and
// stays off, and setup still answers the small letters as its hotkeys. The files it
// writes are those of the same answers typed by a script.
TEST_F(WindowRun, SetupAnswersSmallLettersWithCapsLockOff) {
  needXdotool();
  startQuirk({"--exit", "SETUP"});
  ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
  const CommandResult focused = xdotool("search --sync --name '^Quirkomatics$' windowfocus --sync");
  ASSERT_EQ(focused.status, 0) << focused.output;
  ASSERT_TRUE(waitForEvent("mode 0")) << "setup's first question did not come";
  ASSERT_EQ(countStartingWith(events(), "caps on"), 1);

  press("Caps_Lock");
  ASSERT_TRUE(waitForEvent("caps off")) << "the Caps Lock key did not reach the machine";

  // CGA, no mouse, sound, US units, the highlight colour as it is, then Yes: correct.
  const char* answers[] = {"c", "n", "y", "n", "Return", "y"};
  int tones = 0;
  for (const char* key : answers) {
    press(key);
    ASSERT_TRUE(waitForEvent("tone", ++tones)) << "setup did not answer " << key;
  }
  ASSERT_TRUE(waitForEvent("open go.bat write ok")) << "setup wrote no go.bat";
  press("x");
  EXPECT_EQ(quirk_->waitForExit(kPatience), 0) << "the closing screen did not end setup";
  EXPECT_EQ(countStartingWith(events(), "caps on"), 1) << "Caps Lock came back on";

  TempDisk scripted;
  scripted.write("setup.dat", test::defaultSetupDat());
  const CommandResult ran = runCommand(std::string(QUIRK_BINARY) + " --display headless --exit --disk " +
                                       shellQuoted(scripted.path().string()) + " --keys 'cnyn{Enter}yx' SETUP 2>&1");
  ASSERT_EQ(ran.status, 0) << ran.output;
  EXPECT_EQ(disk_.read("setup.dat"), scripted.read("setup.dat"));
  EXPECT_EQ(disk_.read("go.bat"), scripted.read("go.bat"));
  EXPECT_EQ(disk_.read("setup.dat").value_or("").substr(0, 3), "1\r\n") << "not the CGA answer";
}

// The window's own name and icon, as a window manager reads them, and the size asked for.
TEST_F(WindowRun, NamedQuirkomaticsWithTheRocketIcon) {
  if (!haveProgram("xprop")) GTEST_SKIP() << "xprop is not installed (tools/install-deps)";
  startQuirk({"--scale", "2", "--keys", "xx", "PICKER7"});
  ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto window = findWindow(display(), kTitle);
        return window && window->width == 640 && window->height == 480;
      },
      kPatience))
      << "--scale 2 is not 640x480";

  const CommandResult name =
      runCommand("xprop -display " + display() + " -name " + kTitle + " WM_NAME _NET_WM_NAME 2>&1");
  EXPECT_NE(name.output.find("WM_NAME(STRING) = \"Quirkomatics\""), std::string::npos) << name.output;
  EXPECT_NE(name.output.find("_NET_WM_NAME(UTF8_STRING) = \"Quirkomatics\""), std::string::npos) << name.output;

  // The icon as 32-bit numbers: width, height, then a pixel each as 0xAARRGGBB.
  const CommandResult icon =
      runCommand("xprop -display " + display() + " -name " + kTitle + " -f _NET_WM_ICON 32c _NET_WM_ICON 2>&1");
  std::vector<std::uint32_t> numbers;
  std::istringstream fields(icon.output.substr(std::min(icon.output.find('='), icon.output.size()) + 1));
  for (std::string field; std::getline(fields, field, ',');) numbers.push_back(std::stoul(field));
  ASSERT_GE(numbers.size(), 2u) << icon.output;
  const std::uint32_t width = numbers[0];
  const std::uint32_t height = numbers[1];
  ASSERT_EQ(numbers.size(), 2 + width * height) << icon.output.substr(0, 200);
  EXPECT_EQ(width, 64u);
  EXPECT_EQ(height, 64u);
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) { return numbers[2 + y * width + x]; };
  EXPECT_EQ(pixel(0, 0) >> 24, 0u) << "the corner is transparent";
  // The same badge as the installed icon: the rocket's grey in the middle.
  const auto installed = readPicture(std::filesystem::path(QUIRK_SOURCE_DIR) / "data/icons/quirk-64.png");
  ASSERT_TRUE(installed);
  EXPECT_EQ(Colour{pixel(32, 28) & 0xFFFFFF}, installed->at(32, 28));
  EXPECT_EQ(pixel(32, 28) >> 24, 255u);
}

// F12 writes the picture as the window shows it, at 4:3, into the user's pictures
// folder, or the home folder when there is none, and the machine never sees the key.
TEST_F(WindowRun, F12SavesAScreenshotAtFourThree) {
  needXdotool();
  const Picture expected = headlessPicture("xx", "PICKER7");
  for (const bool pictures : {true, false}) {
    SCOPED_TRACE(pictures ? "~/Pictures" : "no pictures folder");
    TempDisk home;
    const std::filesystem::path folder = pictures ? home.path() / "Pictures" : home.path();
    std::filesystem::create_directories(folder);
    startQuirk({"--scale", "2", "--keys", "xx", "PICKER7"},
               {{"HOME", home.path().string()}, {"XDG_CONFIG_HOME", std::nullopt}, {"XDG_PICTURES_DIR", std::nullopt}});
    ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
    ASSERT_EQ(waitForPicture(expected, kWholePicture).differences.count, 0);
    const CommandResult focused = xdotool("search --sync --name '^Quirkomatics$' windowfocus --sync");
    ASSERT_EQ(focused.status, 0) << focused.output;

    press("F12");
    std::filesystem::path shot;
    ASSERT_TRUE(waitUntil(
        [&] {
          for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".png") shot = entry.path();
          }
          return !shot.empty() && quirk_->output().find("screenshot saved as") != std::string::npos;
        },
        kPatience))
        << "no screenshot in " << folder;
    EXPECT_EQ(shot.filename().string().rfind("quirk-", 0), 0u) << shot;
    const auto picture = readPicture(shot);
    ASSERT_TRUE(picture) << shot;
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 480);
    const Differences differences =
        compare(shownPicture(*picture, WindowPlace{0, 0, 640, 480}), expected, kWholePicture);
    EXPECT_EQ(differences.count, 0) << differences.firstFew;
    // Said in the window, over the bottom of the picture, then the picture whole again.
    const Region notice{0, 180, kMachineWidth, kMachineHeight};
    const Picture blueNotice = [&] {
      Picture blue = expected;
      for (int y = notice.top; y < notice.bottom; ++y) {
        for (int x = 0; x < kMachineWidth; ++x) {
          const std::size_t at = (static_cast<std::size_t>(y) * kMachineWidth + x) * 3;
          blue.rgb[at] = 0;
          blue.rgb[at + 1] = 0;
          blue.rgb[at + 2] = 170;
        }
      }
      return blue;
    }();
    const Region noticeMargin{0, 180, kMachineWidth, 182};  // the blue above the letters
    EXPECT_EQ(waitForPicture(blueNotice, noticeMargin).differences.count, 0) << "no notice in the window";
    EXPECT_EQ(waitForPicture(expected, kWholePicture).differences.count, 0) << "the notice stayed";
    EXPECT_EQ(countStartingWith(events(), "mode 0"), 2) << "F12 reached the machine";
    quirk_->sendSignal(SIGTERM);
    ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();
    quirk_.reset();
  }
}

// Ctrl+C in the window powers the machine off cleanly, as in a terminal.
TEST_F(WindowRun, CtrlCPowersOff) {
  needXdotool();
  const Picture expected = headlessPicture("xx", "PICKER7");
  startQuirk({"--scale", "2", "--keys", "xx", "PICKER7"});
  ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
  ASSERT_EQ(waitForPicture(expected, kWholePicture).differences.count, 0);
  const CommandResult focused = xdotool("search --sync --name '^Quirkomatics$' windowfocus --sync");
  ASSERT_EQ(focused.status, 0) << focused.output;
  press("ctrl+c");
  ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();
  const std::vector<std::string> trace = events();
  EXPECT_TRUE(!trace.empty() && trace.back() == "poweroff");
  EXPECT_TRUE(readPicture(screenshotPath())) << "no --screenshot at power-off";
}

// SIGINT, SIGTERM and SIGHUP each power the machine off cleanly, every output written.
TEST_F(WindowRun, EachQuitSignalPowersOffWithEveryOutputWritten) {
  const Picture expected = headlessPicture("xx", "PICKER7");
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    startQuirk({"--scale", "2", "--keys", "xx", "PICKER7"});
    ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
    ASSERT_EQ(waitForPicture(expected, kWholePicture).differences.count, 0);
    quirk_->sendSignal(signalNumber);
    ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();
    const std::vector<std::string> trace = events();
    EXPECT_TRUE(!trace.empty() && trace.back() == "poweroff");
    EXPECT_TRUE(readPicture(screenshotPath())) << "no --screenshot at power-off";
    EXPECT_NE(keptState().find("size = 640x480"), std::string::npos) << keptState();
    quirk_.reset();
  }
}

// A window run told to power off while its X server goes away, in either order, ends:
// it never waits on the server that has gone.
TEST_F(WindowRun, PowersOffAndEndsWhenItsServerGoesAtTheSameMoment) {
  const Picture expected = headlessPicture("xx", "PICKER7");
  for (const bool serverFirst : {false, true, false, true}) {
    SCOPED_TRACE(serverFirst ? "the server ends, then SIGTERM" : "SIGTERM, then the server ends");
    if (!xvfb_) {
      xvfb_ = std::make_unique<Xvfb>();
      ASSERT_TRUE(xvfb_->started()) << xvfb_->failure();
    }
    startQuirk({"--scale", "2", "--keys", "xx", "PICKER7"});
    ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
    ASSERT_EQ(waitForPicture(expected, kWholePicture).differences.count, 0);
    if (serverFirst) xvfb_->kill(SIGTERM);
    quirk_->sendSignal(SIGTERM);
    if (!serverFirst) xvfb_->kill(SIGTERM);
    ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();
    const std::vector<std::string> trace = events();
    EXPECT_TRUE(!trace.empty() && trace.back() == "poweroff");
    EXPECT_TRUE(readPicture(screenshotPath())) << "no --screenshot at power-off";
    quirk_.reset();
    xvfb_.reset();
  }
}

// On an 800x600 screen: --scale 16 is brought down to the largest scale that fits, said in
// one line; with --fill a window of the whole screen shows the picture at all of it.
TEST_F(WindowRun, OnASmallScreenScaleIsAtMostAndFillFills) {
  xvfb_ = std::make_unique<Xvfb>("800x600x24");
  ASSERT_TRUE(xvfb_->started()) << xvfb_->failure();
  const Picture expected = headlessPicture("xx", "PICKER7");

  startQuirk({"--scale", "16", "--keys", "xx", "PICKER7"});
  ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
  EXPECT_EQ(waitForPicture(expected, kWholePicture, 640, 480).differences.count, 0) << "not at scale 2";
  EXPECT_NE(quirk_->output().find("quirk: the window at --scale 16 would not fit the screen (800x600 free); it takes "
                                  "scale 2\n"),
            std::string::npos)
      << quirk_->output();
  quirk_->sendSignal(SIGTERM);
  ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();

  // The window made as large as the screen, as full screen would: whole scales leave
  // 640x480 of it, --fill takes all of it.
  for (const bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "--fill" : "whole scales");
    std::vector<std::string> options{"--scale", "2", "--keys", "xx", "PICKER7"};
    if (fill) options.insert(options.begin(), "--fill");
    startQuirk(options);
    ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
    const CommandResult resized =
        xdotool("search --sync --name '^Quirkomatics$' windowmove --sync 0 0 windowsize --sync 800 600");
    ASSERT_EQ(resized.status, 0) << resized.output;
    const WindowPlace shown = fill ? WindowPlace{0, 0, 800, 600} : WindowPlace{80, 60, 640, 480};
    Look look;
    const bool drawn = waitUntil(
        [&] {
          const auto window = findWindow(display(), kTitle);
          const auto screen = grabScreen(display());
          if (!window || !screen || window->width != 800 || window->height != 600) return false;
          const WindowPlace area{window->x + shown.x, window->y + shown.y, shown.width, shown.height};
          look.shown = shownPicture(*screen, *window, area);
          look.differences = compare(look.shown, expected, kWholePicture);
          return look.differences.count == 0;
        },
        kPatience);
    EXPECT_TRUE(drawn) << look.differences.firstFew;
    quirk_->sendSignal(SIGTERM);
    ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();
  }
}

// Destroys a window of another client, as any X client may.
bool destroyWindow(const std::string& display, unsigned long window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return false;
  auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  auto destroy = reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(x11, "XDestroyWindow"));
  auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
  auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
  void* connection = open != nullptr ? open(display.c_str()) : nullptr;
  if (connection == nullptr || destroy == nullptr || sync == nullptr || close == nullptr) return false;
  destroy(connection, window);
  sync(connection, 0);
  close(connection);
  return true;
}

// A window made 32767x32767 goes back to its size and the machine runs on; when the
// window is destroyed by another client, or quirk's connection is killed (xkill), the
// machine powers off cleanly and writes its files.
TEST_F(WindowRun, OutlivesAHugeWindowAndPowersOffWhenTheWindowGoes) {
  needXdotool();
  if (!haveProgram("xkill")) GTEST_SKIP() << "xkill is not installed (tools/install-deps)";
  const Picture expected = headlessPicture("xx", "PICKER7");
  for (const char* ending : {"window destroyed", "client killed"}) {
    SCOPED_TRACE(ending);
    startQuirk({"--scale", "2", "--keys", "xx", "PICKER7"});
    ASSERT_TRUE(waitForWindow()) << "no window named Quirkomatics came";
    ASSERT_EQ(waitForPicture(expected, kWholePicture, 640, 480).differences.count, 0);

    const CommandResult huge = xdotool("search --sync --name '^Quirkomatics$' windowsize 32767 32767");
    ASSERT_EQ(huge.status, 0) << huge.output;
    const Look back = waitForPicture(expected, kWholePicture, 640, 480);
    EXPECT_EQ(back.differences.count, 0) << "not back at 640x480 and drawn: " << back.window.width << "x"
                                         << back.window.height;
    ASSERT_TRUE(quirk_->running());

    const CommandResult id = xdotool("search --name '^Quirkomatics$'");
    ASSERT_EQ(id.status, 0) << id.output;
    if (std::string(ending) == "window destroyed") {
      ASSERT_TRUE(destroyWindow(display(), std::stoul(id.output)));
    } else {
      const CommandResult killed = runCommand("xkill -display " + display() + " -id " + id.output + " 2>&1");
      ASSERT_EQ(killed.status, 0) << killed.output;
    }
    ASSERT_EQ(quirk_->waitForExit(kPatience), 0) << quirk_->output();
    const std::vector<std::string> trace = events();
    EXPECT_TRUE(!trace.empty() && trace.back() == "poweroff");
    EXPECT_TRUE(readPicture(screenshotPath())) << "no --screenshot at power-off";
    quirk_.reset();
  }
}

}  // namespace
}  // namespace quirk::test
