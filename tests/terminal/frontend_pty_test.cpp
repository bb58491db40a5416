/*
 * Runs the terminal front end on a real pseudo-terminal and checks its bytes, timing, line
 * settings and response to signals from outside. The fixture holds both ends: the front end reads
 * and writes the slave, while a background thread drains the master into a string under a mutex,
 * which takeOutput() hands over once it stops growing. Input goes the other way, through type() on
 * the master, and reaches sink_ through waitForInput(). SetUp() opens the terminal but builds no
 * front end, so a test calls start() or startAsking() before it uses frontEnd_. The last test does
 * without the fixture and offers a pipe instead.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/terminal/terminalfrontend.h"
#include "tests/support/boot.h"
#include "tests/support/printers.h"
#include "tests/support/recordingsink.h"
#include "tests/terminal/vtmodel.h"

namespace quirk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using test::RecordingSink;

// CPU time is summed over all threads of the process, so the reader thread's polling counts as
// well. 2 s and 500000000 ns give 2.5. Only the difference between two readings means anything
// here: a loop spinning for 300 ms would add about 0.3.
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// The front end on a pseudo-terminal; a thread reads what it sends.
class TerminalOnPty : public ::testing::Test {
 protected:
  // The slave can be opened only after grantpt() and unlockpt() have run on the master. The line
  // settings are saved before any front end exists, so before_ holds what shutdown() has to
  // restore.
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal, which would
    // let hangups and typed control characters on it turn into signals for the tests.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    setSize(80, 25);
    tcgetattr(slave_, &before_);
    // The thread starts last because it uses master_ without a lock; the descriptor does not
    // change again until the thread has been joined.
    reader_ = std::thread([this] { readOutput(); });
  }
  // The front end goes first, while the thread still drains the pty, so nothing written on the way
  // out can block on a full buffer. The join comes before the close because the thread polls
  // master_.
  void TearDown() override {
    frontEnd_.reset();
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }

  // Graphics are filled in only when the test chose none, so the splash test keeps its sixel or
  // kitty. The new front end is built before the assignment destroys an old one; a test that
  // starts twice must reset frontEnd_ in between, or the old one would be torn down on a terminal
  // the new one has already set up.
  void start(TerminalOptions options = {}) {
    if (!options.graphics) options.graphics = TerminalGraphics::symbols;  // no DA query
    frontEnd_ = std::make_unique<TerminalFrontEnd>(slave_, slave_, options, TerminalEnvironment{});
  }
  // Graphics stay unset here, which is what makes the front end send its query to the terminal.
  void startAsking(const TerminalEnvironment& env) {
    frontEnd_ = std::make_unique<TerminalFrontEnd>(slave_, slave_, TerminalOptions{}, env);
  }
  // Pixel sizes of 0 stand for a terminal that does not report them. The kernel signals a resize
  // only to the foreground process group of the pty, and the tests do not have it as their
  // controlling terminal, so a test that needs SIGWINCH raises it itself.
  void setSize(int columns, int rows, int pixelWidth = 0, int pixelHeight = 0) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(pixelWidth);
    size.ws_ypixel = static_cast<unsigned short>(pixelHeight);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Bytes written to the master reach the slave as if typed. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What the front end sent since the last call, once it has been quiet for a moment.
  std::string takeOutput() {
    // The largest size_t equals no real length, so the first pass can only record one. If 500
    // bytes are there after 30 ms and 800 after 60, the third pass finds 800 again and ends the
    // loop; the shortest call therefore takes two passes.
    std::size_t seen = static_cast<std::size_t>(-1);
    for (;;) {
      std::this_thread::sleep_for(milliseconds(30));
      std::lock_guard<std::mutex> lock(mutex_);
      if (output_.size() == seen) break;
      seen = output_.size();
    }
    // The lock taken inside the loop ended with the break, so it is taken anew; bytes that slipped
    // in between simply go out with this swap.
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    out.swap(output_);
    return out;
  }

  std::unique_ptr<TerminalFrontEnd> frontEnd_;
  // Keys and power-off requests pile up here over several waits; a test that wants only the latest
  // clears them itself.
  RecordingSink sink_;
  Screen screen_;
  termios before_{};
  int slave_ = -1;

 private:
  // The 10 ms timeout bounds how long a set stop_ goes unnoticed, so the join in TearDown() is
  // short even on a silent terminal. The lock covers the append alone, so a waiting poll never
  // holds up takeOutput().
  void readOutput() {
    while (!stop_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 10) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  int master_ = -1;
  std::thread reader_;
  // Set by the test's thread and read by the reader without the mutex, hence atomic.
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

// The pixel size of the first sixel (raster attributes "1;1;W;H) or kitty image
// (s=W,v=H) in the output; 0x0 when there is none.
std::pair<int, int> imageSize(const std::string& out, TerminalGraphics kind) {
  int width = 0;
  int height = 0;
  if (kind == TerminalGraphics::sixel) {
    // The numbers are read straight from the escape sequence: "1;1;582;437 gives 582 and 437, and
    // sscanf stops at the first character that is no digit, so image data may follow directly.
    const std::size_t at = out.find("\"1;1;");
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "\"1;1;%d;%d", &width, &height);
  } else {
    const std::size_t at = out.find(",s=");
    if (at != std::string::npos) std::sscanf(out.c_str() + at, ",s=%d,v=%d", &width, &height);
  }
  return {width, height};
}

// An xterm of 80x24 cells of 9x19 pixels (a TrueType font): the splash takes the pixels
// the text screens take, 720x456, as large as 4:3 allows, not a 320x240 stamp.
TEST_F(TerminalOnPty, TheSplashIsAsLargeAsTheTextScreens) {
  test::TempDisk disk;
  disk.write("setup.dat", "2\r\n1\r\n14\r\n\"A:\"\r\n1\r\n0\r\n0\r\n");
  // With no key pressed the program rests at its text notice; one key takes it on to the splash.
  // The two assertions below hold the test to that, since it compares a text screen with a
  // picture.
  const Screen notice = test::boot(disk, "PICKER7", "").screen;
  const Screen splash = test::boot(disk, "PICKER7", "x").screen;
  ASSERT_FALSE(notice.graphics());
  ASSERT_TRUE(splash.graphics());
  constexpr int kCellWidth = 9;
  constexpr int kCellHeight = 19;
  setSize(80, 24, 80 * kCellWidth, 24 * kCellHeight);
  for (TerminalGraphics kind : {TerminalGraphics::sixel, TerminalGraphics::kitty}) {
    SCOPED_TRACE(kind == TerminalGraphics::sixel ? "sixel" : "kitty");
    TerminalOptions options;
    options.doubleWidth = true;
    options.graphics = kind;
    start(options);
    test::VtModel vt(80, 24, kCellWidth, kCellHeight);
    frontEnd_->present(notice);
    vt.feed(takeOutput());
    // The notice on every one of the 24 rows, each a double-width line: 720x456 pixels.
    const int textWidth = 80 * kCellWidth;
    const int textHeight = 24 * kCellHeight;
    for (int row = 1; row <= 24; ++row) EXPECT_TRUE(vt.doubleWidth(row)) << row;

    frontEnd_->present(splash);
    const std::string out = takeOutput();
    const auto [width, height] = imageSize(out, kind);
    // The largest 4:3 size in the text's pixels; a sixel image keeps off the last row,
    // which it would scroll.
    const int roomHeight = kind == TerminalGraphics::sixel ? textHeight - kCellHeight : textHeight;
    // For sixel the room is 456 - 19 = 437 pixels high, so the width is 437 * 4 / 3 = 582 in whole
    // numbers; for kitty it is 456 and 608. Both stay within 720 and above 576, the bound of the
    // last check.
    EXPECT_EQ(height, roomHeight) << width << "x" << height;
    EXPECT_EQ(width, roomHeight * 4 / 3) << width << "x" << height;
    EXPECT_LE(width, textWidth);
    EXPECT_GT(width, 320 * 1.8) << "a stamp of 320x240";
    frontEnd_->shutdown();
    frontEnd_.reset();
    // Whatever the shutdown sent is thrown away, or the next round would feed it to its new model
    // and search it for an image.
    takeOutput();
  }
}

TEST_F(TerminalOnPty, LoneEscAnswersWithinFiftyMilliseconds) {
  start();
  frontEnd_->present(screen_);
  // The best of three, so a busy machine's scheduling does not count against the wait.
  Clock::duration best = std::chrono::hours(1);
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Without this the second attempt would find two Esc keys in the sink and fail.
    sink_.keys.clear();
    type("\x1b");
    const Clock::time_point typed = Clock::now();
    // The deadline is far beyond the 50 ms allowed, so an early return can come only from the
    // decoder's own escape wait.
    frontEnd_->waitForInput(typed + milliseconds(1000), sink_);
    best = std::min(best, Clock::now() - typed);
    ASSERT_EQ(sink_.keys, std::vector<KeyPress>{KeyPress::character(27)});
  }
  EXPECT_LT(best, milliseconds(50));
  EXPECT_GE(best, KeyDecoder::kEscapeWait - milliseconds(1));  // it did wait for a sequence
}

TEST_F(TerminalOnPty, KeysArriveDecoded) {
  start();
  frontEnd_->present(screen_);
  // Five keys in one write: cursor down (80), r, Enter (13), F1 (59), and DEL, which becomes
  // backspace (8). A single wait may return with only some of them, so the loop goes on until five
  // are there or the time is up.
  type("\x1b[Br\r\x1bOP\x7f");
  const Clock::time_point until = Clock::now() + milliseconds(500);
  while (sink_.keys.size() < 5 && Clock::now() < until) frontEnd_->waitForInput(until, sink_);
  EXPECT_EQ(sink_.keys,
            (std::vector<KeyPress>{KeyPress::extended(80), KeyPress::character('r'), KeyPress::character(13),
                                   KeyPress::extended(59), KeyPress::character(8)}));
}

TEST_F(TerminalOnPty, FirstScreenGoesOutBeforeTheTerminalAnswers) {
  TerminalEnvironment xterm;
  xterm.term = "xterm-256color";
  startAsking(xterm);
  screen_.locate(1, 1);
  screen_.putText("hello", 7, 0);
  frontEnd_->present(screen_);
  const std::string first = takeOutput();
  // ESC [ c asks the terminal for its device attributes. Both it and the text must be in the
  // output before any reply has been typed, so the first picture does not depend on an answer.
  const std::size_t query = first.find("\x1b[c");
  ASSERT_NE(query, std::string::npos);
  EXPECT_LT(query, first.find("hello")) << "asked, and drawn in the same write";
  EXPECT_EQ(frontEnd_->painterConfig().graphics, TerminalGraphics::symbols);

  // The answer comes late, among keys: the keys arrive in order, the answer is used.
  type("x\x1b[?62;4;22cy");
  const Clock::time_point until = Clock::now() + milliseconds(500);
  while (sink_.keys.size() < 2 && Clock::now() < until) frontEnd_->waitForInput(until, sink_);
  EXPECT_EQ(sink_.keys, (std::vector<KeyPress>{KeyPress::character('x'), KeyPress::character('y')}));
  // The 4 among the reply's parameters announces sixel; before it came, the painter drew with
  // symbols.
  EXPECT_EQ(frontEnd_->painterConfig().graphics, TerminalGraphics::sixel);
}

TEST_F(TerminalOnPty, WaitingSleepsUntilTheDeadline) {
  start();
  frontEnd_->present(screen_);
  // Read after the front end has started and painted, so that work is not charged to the wait.
  const double cpuBefore = cpuSeconds();
  const Clock::time_point begin = Clock::now();
  frontEnd_->waitForInput(begin + milliseconds(300), sink_);
  const auto waited = Clock::now() - begin;
  EXPECT_GE(waited, milliseconds(300));
  EXPECT_LT(waited, milliseconds(600));
  EXPECT_LT(cpuSeconds() - cpuBefore, 0.02);  // blocked, not spinning
  EXPECT_TRUE(sink_.keys.empty());

  // A deadline already past only looks.
  type("k");
  // Gives the byte time to cross the pty, because the wait that follows does not linger for it.
  std::this_thread::sleep_for(milliseconds(20));
  const Clock::time_point look = Clock::now();
  frontEnd_->waitForInput(look - milliseconds(5), sink_);
  EXPECT_LT(Clock::now() - look, milliseconds(10));
  EXPECT_EQ(sink_.keys, std::vector<KeyPress>{KeyPress::character('k')});
}

struct SignalCase {
  int signalNumber;
  const char* name;
};

// GoogleTest finds this overload by the argument's type and prints the name in place of the
// struct's raw bytes.
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class PowerOffSignals : public TerminalOnPty, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(PowerOffSignals, AskTheMachineToPowerOff) {
  // The default action of each of these signals ends the process, so the front end's handlers must
  // be in place before the sender fires.
  start();
  frontEnd_->present(screen_);
  // The signal comes while the front end is blocked waiting.
  std::thread sender([] {
    std::this_thread::sleep_for(milliseconds(50));
    // The signal is addressed to the process, so the kernel may run the handler on any thread, the
    // sender or the reader included. The blocked wait has to end all the same.
    kill(getpid(), GetParam().signalNumber);
  });
  const Clock::time_point begin = Clock::now();
  frontEnd_->waitForInput(begin + milliseconds(2000), sink_);
  sender.join();
  EXPECT_EQ(sink_.powerOffs, 1);
  EXPECT_LT(Clock::now() - begin, milliseconds(500));
  // And it stays asked for, until the machine is off.
  frontEnd_->waitForInput(Clock::now(), sink_);
  // The second wait has a deadline of now and no new signal, yet adds one more request.
  EXPECT_EQ(sink_.powerOffs, 2);
}

INSTANTIATE_TEST_SUITE_P(Signals, PowerOffSignals,
                         ::testing::Values(SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"},
                                           SignalCase{SIGHUP, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalOnPty, PresentSendsNothingWhenIdle) {
  start();
  screen_.locate(1, 1);
  screen_.putText("hello", 7, 0);
  frontEnd_->present(screen_);
  EXPECT_NE(takeOutput().find("hello"), std::string::npos);
  frontEnd_->present(screen_);
  // The wait stands between two idle presents to show that looking for input writes nothing
  // either.
  frontEnd_->waitForInput(Clock::now() + milliseconds(20), sink_);
  frontEnd_->present(screen_);
  EXPECT_EQ(takeOutput(), "");
}

TEST_F(TerminalOnPty, ResizeRedrawsOrAsksForRoom) {
  start();
  screen_.locate(1, 1);
  screen_.putText("hello", 7, 0);
  frontEnd_->present(screen_);
  takeOutput();
  setSize(30, 20);
  // raise() returns only after the handler has run, so the next wait already finds the resize
  // pending and can redraw within its 20 ms.
  raise(SIGWINCH);
  frontEnd_->waitForInput(Clock::now() + milliseconds(20), sink_);
  const std::string message = takeOutput();
  // Word-wrapped to the 30 columns there are. A screen of one line spares 24 rows, so
  // 20 would do once it is wide enough.
  EXPECT_NE(message.find("Please make the terminal at"), std::string::npos);
  EXPECT_NE(message.find("least 40x20 (now 30x20)"), std::string::npos);
  EXPECT_NE(message.find("--display window"), std::string::npos);
  setSize(80, 25);
  raise(SIGWINCH);
  frontEnd_->waitForInput(Clock::now() + milliseconds(20), sink_);
  EXPECT_NE(takeOutput().find("hello"), std::string::npos);
}

TEST_F(TerminalOnPty, ShutdownGivesTheTerminalBack) {
  start();
  termios during{};
  tcgetattr(slave_, &during);
  // Without ICANON keys arrive before Enter is pressed; without ECHO the terminal does not print
  // them over the screen.
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(takeOutput().find("\x1b[?1049h"), std::string::npos);  // the alternate screen

  frontEnd_->present(screen_);
  frontEnd_->shutdown();
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  const std::string out = takeOutput();
  // Colours reset, cursor shown, alternate screen left: what a shell needs to go on as before.
  EXPECT_NE(out.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
  // Nothing more once off.
  frontEnd_->present(screen_);
  frontEnd_->shutdown();
  EXPECT_EQ(takeOutput(), "");
}

TEST(TerminalFrontEndStart, RefusesWhatIsNotATerminal) {
  int fds[2] = {-1, -1};
  ASSERT_EQ(pipe(fds), 0);
  try {
    // Both ends of the pipe are valid descriptors, so the constructor can object only to their not
    // being a terminal.
    TerminalFrontEnd frontEnd(fds[0], fds[1], {}, {});
    FAIL() << "a pipe was taken for a terminal";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("terminal"), std::string::npos);
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace quirk
