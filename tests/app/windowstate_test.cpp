/*
 * Checks how quirk remembers its window between runs: as a small text of size and full screen,
 * kept in a file and used to fill in the next start. Parsing is strict, since a file that is
 * damaged or not a plain one counts as no memory at all and does not raise an error. Writing is
 * the counterpart: it brings sizes into the range the parser accepts and throws when the file
 * cannot be made. The last test ranks command line and settings above the remembered state.
 */
#include "app/windowstate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <string_view>

#include "app/userfiles.h"
#include "tests/support/tempdisk.h"

namespace quirk {

// Lets gtest print a readable state when a comparison fails. It stands outside the unnamed
// namespace because gtest finds it through the namespace of WindowState.
std::ostream& operator<<(std::ostream& out, const WindowState& state) {
  return out << state.size.width << "x" << state.size.height << (state.fullscreen ? " full screen" : " windowed");
}

namespace {

using namespace std::string_view_literals;

TEST(WindowState, ReadsWhatItWritesAndNothingOdd) {
  // Both keys are required. Spaces around a line or its equals sign, CRLF, blank lines and the
  // unknown key position are accepted, but a line without an equals sign spoils the whole text.
  // Width runs from 320 to 32767, so 319 and 32768 are refused, and a height of 239 is too small.
  // The row with a zero byte needs the sv suffix, or its text would end there.
  const struct {
    std::string_view text;
    std::optional<WindowState> state;
  } cases[] = {
      {"size = 960x720\nfullscreen = off\n", WindowState{{960, 720}, false}},
      {"fullscreen=on\r\n\n  size=1001x333  \r\n", WindowState{{1001, 333}, true}},
      {"size = 320x240\nfullscreen = off\nposition = 10,10\n", WindowState{{320, 240}, false}},
      {"", std::nullopt},
      {"size = 960x720\n", std::nullopt},
      {"fullscreen = on\n", std::nullopt},
      {"size = 960x720\nfullscreen = yes\n", std::nullopt},
      {"size = 960x720\nfullscreen = off\ngarbage\n", std::nullopt},
      {"size = 960 x 720\nfullscreen = off\n", std::nullopt},
      {"size = 960x\nfullscreen = off\n", std::nullopt},
      {"size = -960x720\nfullscreen = off\n", std::nullopt},
      {"size = 319x240\nfullscreen = off\n", std::nullopt},
      {"size = 960x239\nfullscreen = off\n", std::nullopt},
      {"size = 32768x720\nfullscreen = off\n", std::nullopt},
      {"size = 99999999999999999999x720\nfullscreen = off\n", std::nullopt},
      {"size = 960x720\0\nfullscreen = off\n"sv, std::nullopt},
      {"\x89PNG\r\n\x1a\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseWindowState(c.text), c.state);
    if (c.state) {
      // Writing a parsed state and parsing it again has to give the same state, even where the
      // original text was spaced differently.
      EXPECT_EQ(parseWindowState(windowStateText(*c.state)), c.state);
    }
  }
  EXPECT_EQ(windowStateText({{960, 720}, true}), "size = 960x720\nfullscreen = on\n");
}

// Written whole into a folder made for it; a damaged file reads as none and is
// replaced at the next write; one that cannot be written says why.
TEST(WindowState, AFileWrittenWholeAndADamagedOneReplaced) {
  const test::TempDisk home;
  const std::filesystem::path path = home.path() / "state" / "quirk" / "window";
  EXPECT_EQ(readWindowState(path), std::nullopt);
  // An empty path gives no state either.
  EXPECT_EQ(readWindowState({}), std::nullopt);

  // Neither state nor quirk exists yet, so the write has to make both folders.
  writeWindowState(path, {{700, 500}, true});
  EXPECT_EQ(readWindowState(path), (WindowState{{700, 500}, true}));
  // Only the finished file may remain: any helper file used for the write has to be gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1) << "a new file left";

  { std::ofstream(path, std::ios::trunc) << "size = 7"; }
  EXPECT_EQ(readWindowState(path), std::nullopt);
  writeWindowState(path, {{1280, 960}, false});
  EXPECT_EQ(test::slurp(path), "size = 1280x960\nfullscreen = off\n");

  // From here one path takes on a different kind of entry each time, so it has to be cleared
  // before the next is made.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_EQ(readWindowState(path), std::nullopt) << "a folder in its place";
  std::filesystem::remove(path);
  // Stops the test if the FIFO cannot be made, since the read below would then check only a
  // missing file.
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_EQ(readWindowState(path), std::nullopt) << "a FIFO in its place";
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/zero", path);
  EXPECT_EQ(readWindowState(path), std::nullopt) << "a link to a device";
  // Removes the link itself, not the device it points to.
  std::filesystem::remove(path);
  { std::ofstream(path) << "size = 960x720\nfullscreen = off\n" << std::string(kUserFileMaxBytes, '\n'); }
  // The text begins with a valid state and goes on with blank lines, which the parser accepts, so
  // only its size can be the reason to refuse it.
  EXPECT_EQ(readWindowState(path), std::nullopt) << "a huge file";
  std::filesystem::remove(path);
  { std::ofstream(home.path() / "file") << "x"; }
  // The parent is a plain file, so no folder can be made for the state, and the caller gets an
  // exception.
  EXPECT_THROW(writeWindowState(home.path() / "file" / "window", {{700, 500}, false}), std::runtime_error);
}

// What is written is always what the reader takes: a window a client shrank beyond ours
// (or grew beyond what an X server makes) is kept at the nearest size a window can have.
TEST(WindowState, IsWrittenOnlyInAFormTheReaderTakes) {
  const test::TempDisk home;
  const std::filesystem::path path = home.path() / "window";
  // Width and height are limited separately: -7x500 becomes 320x500 and 40000x900 becomes
  // 32767x900. Sizes already in range stay as they are, the smallest one included.
  const std::pair<WindowSize, WindowSize> sizes[] = {
      {{1, 1}, {320, 240}},         {{0, 0}, {320, 240}},     {{-7, 500}, {320, 500}},    {{319, 239}, {320, 240}},
      {{40000, 900}, {32767, 900}}, {{320, 240}, {320, 240}}, {{1000, 600}, {1000, 600}},
  };
  for (const auto& [left, kept] : sizes) {
    for (const bool fullscreen : {false, true}) {
      // The same file is written over each time, so every read also shows that the state before it
      // was replaced.
      writeWindowState(path, {left, fullscreen});
      EXPECT_EQ(readWindowState(path), (WindowState{kept, fullscreen})) << left.width << "x" << left.height;
    }
  }
}

TEST(WindowState, TheCommandLineAndSettingsComeBeforeWhatIsRemembered) {
  // The two states differ in width, so the expected 1500 or 700 alone tells which one was used.
  const WindowState bigFull{{1500, 1000}, true};
  const WindowState small{{700, 500}, false};
  // Full screen follows the option when one is given. Otherwise a given scale means a window, and
  // only without a scale does the remembered choice count. In the row with scale 2 and bigFull the
  // start is therefore windowed, yet the remembered width of 1500 is still handed on.
  const struct {
    const char* name;
    std::optional<int> scale;
    std::optional<bool> fullscreen;
    std::optional<WindowState> remembered;
    std::optional<int> startScale;
    std::optional<int> startWidth;  // the size asked for, when one is
    bool startFullscreen;
  } cases[] = {
      {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
      {"remembered", std::nullopt, std::nullopt, bigFull, std::nullopt, 1500, true},
      {"remembered windowed", std::nullopt, std::nullopt, small, std::nullopt, 700, false},
      {"said off", std::nullopt, false, bigFull, std::nullopt, 1500, false},
      {"said on", std::nullopt, true, small, std::nullopt, 700, true},
      {"a scale is a window", 2, std::nullopt, bigFull, 2, 1500, false},
      {"a scale, full screen", 2, true, small, 2, 700, true},
      {"a scale alone", 3, std::nullopt, std::nullopt, 3, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.scale = c.scale;
    options.fullscreen = c.fullscreen;
    // Fresh for each row, so nothing set by the row before can carry over.
    WindowOptions window;
    startWindowFrom(window, options, c.remembered);
    EXPECT_EQ(window.scale, c.startScale);
    // The size is itself optional, so its width is taken only when there is one. Otherwise both
    // sides are nullopt, as in the row with a scale alone.
    EXPECT_EQ(window.size ? std::optional<int>(window.size->width) : std::nullopt, c.startWidth);
    EXPECT_EQ(window.fullscreen, c.startFullscreen);
  }
}

}  // namespace
}  // namespace quirk
