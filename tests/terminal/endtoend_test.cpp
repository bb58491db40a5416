// The real quirk binary in a real terminal (tmux): what a user sees, and the terminal
// given back afterwards.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "frontend/host/cp437.h"
#include "frontend/terminal/escapes.h"
#include "frontend/terminal/layout.h"
#include "tests/support/boot.h"
#include "tests/support/setupdat.h"
#include "tests/support/shell.h"
#include "tests/support/tempdisk.h"
#include "tests/terminal/vtmodel.h"

namespace quirk {
namespace {

using std::chrono::milliseconds;

std::string run(const std::string& command) { return test::runCommand(command).output; }

std::string quoted(const std::string& text) { return test::shellQuoted(text); }

// One tmux server of our own, 80x25, running a shell command. Each session has a server
// of its own: one that follows another on the same socket could reach the old server
// while it is still going away, and go down with it.
class TmuxSession {
 public:
  explicit TmuxSession(const std::string& command, int columns = 80, int rows = 25)
      : socket_("quirk-test-" + std::to_string(getpid()) + "-" + testName() + "-" + std::to_string(++sessions_)) {
    // A UTF-8 locale unless the command says otherwise, whatever the machine's default.
    run("env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 " + tmux() + " new-session -d -s main -x " + std::to_string(columns) +
        " -y " + std::to_string(rows) + " " + quoted(command) + " 2>&1");
  }
  ~TmuxSession() { run(tmux() + " kill-server 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  void keys(const std::string& names) { run(tmux() + " send-keys -t main " + names); }
  void text(const std::string& literal) { run(tmux() + " send-keys -t main -l " + quoted(literal)); }
  std::string screen(bool colours = false) { return run(tmux() + " capture-pane -t main -p" + (colours ? " -e" : "")); }
  void resize(int columns, int rows) {
    run(tmux() + " resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  // The process the pane's shell is running in the foreground.
  int child() {
    const std::string shell = run(tmux() + " display -p -t main '#{pane_pid}'");
    const std::string pid = shell.substr(0, shell.find('\n'));
    const std::string children = run("cat /proc/" + pid + "/task/" + pid + "/children 2>/dev/null");
    return children.empty() ? 0 : std::stoi(children);
  }
  // A control-mode client with the given terminal features, attached until the session ends.
  void attachControlClient(const std::string& features) {
    // Nothing of it holds the test's output open, or ctest would wait for the sleep.
    run("(sleep 60 | " + tmux() + " -T " + features + " -C attach -t main) </dev/null >/dev/null 2>&1 &");
    waitFor([&](const std::string&) {
      return run(tmux() + " list-clients -t main").find("control-mode") != std::string::npos;
    });
  }
  // The cursor's row and column, from 0.
  std::pair<int, int> cursor() {
    int row = -1;
    int column = -1;
    std::istringstream(run(tmux() + " display -p -t main '#{cursor_y} #{cursor_x}'")) >> row >> column;
    return {row, column};
  }
  std::string flags() { return run(tmux() + " display -p -t main 'alt=#{alternate_on} cursor=#{cursor_flag}'"); }
  void set(const std::string& option) { run(tmux() + " set -g " + option); }
  std::string socket() const { return socket_; }

  // Polls the screen until the test holds; false after the time.
  bool waitFor(const std::function<bool(const std::string&)>& test, milliseconds timeout = milliseconds(5000)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (test(screen())) return true;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  }
  bool waitForText(const std::string& wanted, milliseconds timeout = milliseconds(5000)) {
    return waitFor([&](const std::string& s) { return s.find(wanted) != std::string::npos; }, timeout);
  }

 private:
  static std::string testName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '-';  // a parameterised test's name
    }
    return name;
  }
  std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  static inline int sessions_ = 0;
  std::string socket_;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists(QUIRK_BINARY)) GTEST_SKIP() << "no quirk binary at " << QUIRK_BINARY;
    disk_.write("setup.dat", test::defaultSetupDat());
  }

  // The shell line: a mark on the main screen and the tty settings before, quirk, then
  // its exit status and whether the tty settings came back the same.
  std::string command() const {
    // A sanitizer build's own fault report would end the process its own way.
    return "ulimit -c 0; export ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0; printf 'BEFORE\\n'; "
           "settings=$(stty -g); " +
           std::string(QUIRK_BINARY) + " --display terminal --disk " + quoted(disk_.path().string()) +
           " PICKER7; status=$?; [ \"$settings\" = \"$(stty -g)\" ] && same=yes || same=no; "
           "printf 'EXIT=%s TTY-SAME=%s\\n' $status $same; sleep 30";
  }

  // From a fresh start past the intro notice and the splash to the menu.
  void reachMenu(TmuxSession& tmux) {
    ASSERT_TRUE(tmux.waitForText("Press Any Key To Continue")) << tmux.screen();
    tmux.keys("x");
    // The splash is a picture; a key gets past it once it is up.
    ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return s.find("Press Any Key") == std::string::npos; }));
    const bool menu = tmux.waitFor(
        [&](const std::string& s) {
          if (s.find("Make Your Choice:") != std::string::npos) return true;
          tmux.keys("x");
          std::this_thread::sleep_for(milliseconds(200));
          return false;
        },
        milliseconds(8000));
    ASSERT_TRUE(menu) << tmux.screen();
  }

  void expectGivenBack(TmuxSession& tmux, const std::string& status = "0") {
    ASSERT_TRUE(tmux.waitForText("EXIT=" + status)) << tmux.screen();
    const std::string screen = tmux.screen();
    EXPECT_NE(screen.find("BEFORE"), std::string::npos) << "the main screen is back";
    EXPECT_EQ(screen.find("Make Your Choice"), std::string::npos) << screen;
    EXPECT_NE(screen.find("TTY-SAME=yes"), std::string::npos) << screen;
    EXPECT_EQ(tmux.flags(), "alt=0 cursor=1\n");
  }

  test::TempDisk disk_;
};

TEST_F(EndToEnd, MenuIsDrawnAndTheTerminalComesBackAfterExit) {
  TmuxSession tmux(command());
  reachMenu(tmux);
  EXPECT_EQ(tmux.flags(), "alt=1 cursor=0\n");

  // Inside tmux: one column per cell, the 40 columns centred in 80.
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find(std::string(20, ' ') + "╔══"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Make Your Choice:"), std::string::npos);

  // The bar moves down: Optics gets the bright white bar. No client of this tmux has a
  // terminal with 24-bit colour, so the 16 named colours.
  tmux.keys("Down");
  ASSERT_TRUE(tmux.waitFor([&](const std::string&) {
    const std::string coloured = tmux.screen(true);
    const std::size_t optics = coloured.find("ptics");
    const std::size_t line = coloured.rfind('\n', optics);
    return optics != std::string::npos && coloured.substr(line, optics - line).find("107m") != std::string::npos;
  })) << tmux.screen(true);

  tmux.keys("e");
  ASSERT_TRUE(tmux.waitForText("A>")) << tmux.screen();
  tmux.text("EXIT");
  tmux.keys("Enter");
  expectGivenBack(tmux);
}

TEST_F(EndToEnd, SplashShowsAsBlockSymbolsAndTheMenuFollows) {
  TmuxSession tmux(command());
  ASSERT_TRUE(tmux.waitForText("Press Any Key To Continue")) << tmux.screen();
  tmux.keys("x");
  // The picture: rows of symbols in the middle of the pane, no text cells.
  auto symbols = [](const std::string& s) {
    int count = 0;
    for (const char* symbol : {"▀", "▄", "█", "▌", "▐", "▔", "▁", "▎", "▍", "▊", "▕", "▏", "▖", "▗", "▘", "▝"}) {
      for (std::size_t at = s.find(symbol); at != std::string::npos; at = s.find(symbol, at + 1)) ++count;
    }
    return count;
  };
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return symbols(s) > 200; })) << tmux.screen();
  const std::string splash = tmux.screen();
  EXPECT_EQ(splash.find("Press Any Key"), std::string::npos);
  // Its two lines are text on the PC, and too fine for symbols at 80x25: they read as
  // characters over the picture.
  EXPECT_NE(splash.find("Another Fine Product From"), std::string::npos) << splash;
  EXPECT_NE(splash.find("c  1994 Quirkworks Learning"), std::string::npos) << splash;

  tmux.keys("x");
  ASSERT_TRUE(tmux.waitForText("Make Your Choice:")) << tmux.screen();
  EXPECT_LT(symbols(tmux.screen()), 10) << "the picture is erased when the text mode comes back";
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitForText("A>")) << tmux.screen();
  tmux.text("EXIT");
  tmux.keys("Enter");
  expectGivenBack(tmux);
}

// libchafa is loaded for a picture of block symbols and let go when the text screen
// comes back; a later splash loads it again and keeps it, and the machine ends as ever.
TEST_F(EndToEnd, PicturesModuleGoesWithTheSplashAndComesBackForTheNext) {
  TmuxSession tmux(command());
  auto chafaLoaded = [&] {
    const std::string maps = run("cat /proc/" + std::to_string(tmux.child()) + "/maps");
    return maps.find("libchafa") != std::string::npos || maps.find("quirk-pictures") != std::string::npos;
  };
  for (int splash = 1; splash <= 3; ++splash) {
    ASSERT_TRUE(tmux.waitForText("Press Any Key To Continue")) << tmux.screen();
    tmux.keys("x");
    ASSERT_TRUE(tmux.waitFor([&](const std::string& s) {
      return s.find("Another Fine Product From") != std::string::npos;
    })) << tmux.screen();
    EXPECT_TRUE(tmux.waitFor([&](const std::string&) { return chafaLoaded(); })) << "splash " << splash;
    tmux.keys("x");
    ASSERT_TRUE(tmux.waitForText("Make Your Choice:")) << tmux.screen();
    if (splash == 1) {
      EXPECT_TRUE(tmux.waitFor([&](const std::string&) { return !chafaLoaded(); })) << "the menu after the splash";
    } else {
      EXPECT_TRUE(chafaLoaded()) << "loaded again, it stays";
    }
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.waitForText("A>")) << tmux.screen();
    tmux.text(splash < 3 ? "PICKER7" : "EXIT");
    tmux.keys("Enter");
  }
  expectGivenBack(tmux);
}

TEST_F(EndToEnd, WhatGoesToStderrWaitsUntilTheTerminalIsBack) {
  // Without --mute the speaker opens, and where there is no audio device it says so: that
  // line must not land on the screen and scroll it.
  std::filesystem::remove(disk_.path() / "setup.dat");
  std::string line = command();
  line.replace(line.find(" PICKER7"), 8, " --bios 17h=0");
  TmuxSession tmux(line + " 2>&1");
  ASSERT_TRUE(tmux.waitForText("No setup data file is found.")) << tmux.screen();
  std::this_thread::sleep_for(milliseconds(500));  // the speaker has had its time to open
  std::istringstream rows(tmux.screen());
  std::string row;
  for (int i = 1; i <= 3; ++i) std::getline(rows, row);
  EXPECT_NE(row.find("No setup data file is found."), std::string::npos) << tmux.screen();
  tmux.keys("x");
  ASSERT_TRUE(tmux.waitForText("Setup:")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitForText("A>")) << tmux.screen();
  tmux.text("EXIT");
  tmux.keys("Enter");
  expectGivenBack(tmux);
}

// Where no audio device opens the speaker says so once, however many tones play; over
// SSH the speaker is off unless asked for, and off it says nothing.
TEST_F(EndToEnd, NoAudioDeviceIsSaidOnceAndNotOverSshOrMuted) {
  struct Case {
    const char* name;
    const char* environment;
    const char* options;
    int lines;
  };
  const Case cases[] = {
      {"sound on", "", "", 1},
      {"muted", "", "--mute", 0},
      {"over SSH", "SSH_CONNECTION='10.0.0.1 5000 10.0.0.2 22'", "", 0},
      {"over SSH, asked for", "SSH_TTY=/dev/pts/9", "--sound on", 1},
  };
  // A sound setup of the test's own that opens no device, whatever this machine has.
  disk_.write("asound.conf", "pcm.!default { type hw card 99 }\n");
  const std::string noDevice = "HOME=" + quoted(disk_.path().string()) +
                               " XDG_RUNTIME_DIR=" + quoted(disk_.path().string()) +
                               " ALSA_CONFIG_PATH=" + quoted((disk_.path() / "asound.conf").string()) +
                               " PULSE_SERVER= SDL_AUDIODRIVER= SSH_CONNECTION= SSH_TTY= ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = command();
    line.replace(line.find(" PICKER7"), 8,
                 std::string(" ") + c.options + " --keys 'x{pause 20}x{pause 5}{Down}{Up}' PICKER7");
    line.replace(line.find(QUIRK_BINARY), 0,
                 std::string("env -u PULSE_SERVER -u SDL_AUDIODRIVER ") + noDevice + c.environment + " ");
    TmuxSession tmux(line + " 2>&1");
    ASSERT_TRUE(tmux.waitForText("Make Your Choice:", milliseconds(10000))) << tmux.screen();
    std::this_thread::sleep_for(milliseconds(1000));  // past the script's last key and its tone
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.waitForText("A>")) << tmux.screen();
    tmux.text("EXIT");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
    const std::string screen = tmux.screen();
    int said = 0;
    for (std::size_t at = screen.find("no audio device"); at != std::string::npos;
         at = screen.find("no audio device", at + 1)) {
      ++said;
    }
    EXPECT_EQ(said, c.lines) << screen;
  }
}

TEST_F(EndToEnd, CtrlCPowersOffAndGivesTheTerminalBack) {
  TmuxSession tmux(command());
  reachMenu(tmux);
  tmux.keys("C-c");
  expectGivenBack(tmux);
}

// Under make run, Ctrl-C powers quirk off and make ends as after any run: status 0 and
// no line of make's own that reads as an error.
TEST_F(EndToEnd, CtrlCUnderMakeRunEndsWithoutAnError) {
  if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "make is not installed";
  const std::filesystem::path build = std::filesystem::path(QUIRK_BINARY).parent_path().parent_path();
  TmuxSession tmux("make --no-print-directory -C " + quoted(QUIRK_SOURCE_DIR) + " run BUILD=" + quoted(build.string()) +
                   " DISK=" + quoted(disk_.path().string()) + "; printf 'MAKE-EXIT=%s\\n' $?; sleep 30");
  ASSERT_TRUE(tmux.waitForText("Press Any Key To Continue", milliseconds(60000))) << tmux.screen();
  tmux.keys("C-c");
  ASSERT_TRUE(tmux.waitForText("MAKE-EXIT=", milliseconds(20000))) << tmux.screen();
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("MAKE-EXIT=0"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("make:"), std::string::npos) << screen;
  EXPECT_EQ(tmux.flags(), "alt=0 cursor=1\n");
}

TEST_F(EndToEnd, CrashSignalRestoresTheTerminalAndEndsAsItWould) {
  TmuxSession tmux(command());
  reachMenu(tmux);
  const int quirk = tmux.child();
  ASSERT_GT(quirk, 0);
  kill(quirk, SIGSEGV);
  expectGivenBack(tmux, "139");  // 128 + SIGSEGV: the default action, as without us
}

// The row (from 0) of the pane that holds the text, or -1.
int rowOf(const std::string& screen, const std::string& text) {
  std::istringstream rows(screen);
  std::string row;
  for (int at = 0; std::getline(rows, row); ++at) {
    if (row.find(text) != std::string::npos) return at;
  }
  return -1;
}

class TerminalSizes : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalSizes, SetupThenGoWholeOnTheScreen) {
  const int rows = GetParam();
  std::filesystem::remove(disk_.path() / "setup.dat");
  TmuxSession tmux("ulimit -c 0; settings=$(stty -g); " + std::string(QUIRK_BINARY) +
                       " --display terminal --mute --disk " + quoted(disk_.path().string()) +
                       "; status=$?; [ \"$settings\" = \"$(stty -g)\" ] && same=yes || same=no; "
                       "clear; printf 'BEFORE\\nEXIT=%s TTY-SAME=%s\\n' $status $same; sleep 30",
                   80, rows);
  auto lastRow = [&](const std::string& screen) { return rowOf(screen, "└"); };
  ASSERT_TRUE(tmux.waitForText("No setup data file is found.")) << tmux.screen();
  tmux.keys("x");
  // Every setup screen whole: the frame's top, its bottom on the last row, the question.
  for (const char* question : {"What type of monitor", "Do you use a mouse?", "Do you want sound?", "Use metric units?",
                               "Choose menu selection", "Is this correct?"}) {
    ASSERT_TRUE(tmux.waitForText(question)) << tmux.screen();
    const std::string screen = tmux.screen();
    EXPECT_EQ(rowOf(screen, "┌"), 0) << screen;
    EXPECT_EQ(lastRow(screen), rows - 1) << screen;
    tmux.keys("Enter");
  }
  if (rows < 23) {
    // Setup's closing screen has two rows to spare: a message until the terminal grows.
    // Inside tmux each cell is one column.
    ASSERT_TRUE(tmux.waitForText("Please make the terminal at least 40x23 (now 80x" + std::to_string(rows) + ")"))
        << tmux.screen();
    EXPECT_EQ(tmux.screen().find("just type GO"), std::string::npos);
    tmux.resize(80, 23);
  }
  ASSERT_TRUE(tmux.waitForText("just type GO, then press <Enter>.")) << tmux.screen();
  EXPECT_NE(rowOf(tmux.screen(), "Press Any Key To Continue"), -1);
  tmux.keys("x");
  ASSERT_TRUE(tmux.waitForText("A>")) << tmux.screen();
  tmux.text("GO");
  tmux.keys("Enter");
  reachMenu(tmux);
  const std::string menu = tmux.screen();
  EXPECT_EQ(rowOf(menu, "╔"), 0) << menu;
  EXPECT_NE(rowOf(menu, "╚"), -1) << menu;
  EXPECT_NE(rowOf(menu, "Exit Menu Program"), -1) << menu;

  // The cursor follows the bar: on Optics after Down, back on Pendulum after Up.
  tmux.keys("Down");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return tmux.cursor().first == rowOf(s, "Optics"); }))
      << tmux.cursor().first << "\n"
      << tmux.screen();
  tmux.keys("Up");
  ASSERT_TRUE(tmux.waitFor([&](const std::string& s) { return tmux.cursor().first == rowOf(s, "Pendulum"); }))
      << tmux.cursor().first << "\n"
      << tmux.screen();

  tmux.keys("e");
  ASSERT_TRUE(tmux.waitForText("A>")) << tmux.screen();
  tmux.text("EXIT");
  tmux.keys("Enter");
  expectGivenBack(tmux);
}

// tmux's status line leaves 23 rows of an 80x24 terminal.
INSTANTIATE_TEST_SUITE_P(Rows, TerminalSizes, ::testing::Values(22, 23, 24, 25),
                         [](const auto& info) { return "80x" + std::to_string(info.param); });

TEST_F(EndToEnd, TmuxWhoseClientHasRgbGets24BitColour) {
  // quirk asks tmux once, so it starts only when the client is there to be asked about.
  const std::string attached = (disk_.path() / "attached").string();
  TmuxSession tmux("until [ -e " + quoted(attached) + " ]; do sleep 0.05; done; " + command());
  // A client whose terminal has RGB, as tmux learns from terminal-features or -T.
  tmux.attachControlClient("RGB,256");
  run("touch " + quoted(attached));
  reachMenu(tmux);
  tmux.keys("Down");
  // tmux is asked after the first screen; on a busy machine its answer may be slow.
  EXPECT_TRUE(tmux.waitFor(
      [&](const std::string&) {
        const std::string coloured = tmux.screen(true);
        const std::size_t optics = coloured.find("ptics");
        const std::size_t line = coloured.rfind('\n', optics);
        return optics != std::string::npos &&
               coloured.substr(line, optics - line).find("48;2;255;255;255m") != std::string::npos;
      },
      milliseconds(20000)))
      << tmux.screen(true);
  tmux.keys("C-c");
  expectGivenBack(tmux);
}

// An ordinary tmux client on a pseudo-terminal of its own, as a user's terminal: what
// tmux draws there is what the user sees, whatever tmux keeps in its panes.
class TmuxClientOnPty {
 public:
  TmuxClientOnPty(const std::string& socket, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      unsetenv("TMUX");
      setenv("TERM", "xterm-256color", 1);
      execlp("tmux", "tmux", "-L", socket.c_str(), "-f", "/dev/null", "attach", "-t", "main", nullptr);
      _exit(127);
    }
  }
  ~TmuxClientOnPty() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  TmuxClientOnPty(const TmuxClientOnPty&) = delete;
  TmuxClientOnPty& operator=(const TmuxClientOnPty&) = delete;

  // Reads what tmux draws until the terminal it draws on, `columns` x `rows`, passes the
  // test; false after the time.
  bool waitFor(int columns, int rows, const std::function<bool(const test::VtModel&)>& test,
               milliseconds timeout = milliseconds(10000)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (test(terminal(columns, rows))) return true;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      drawn_.append(buffer, static_cast<std::size_t>(got));
    }
    return false;
  }
  bool drewAnything() const { return !drawn_.empty(); }
  // The terminal after everything tmux has drawn on it so far.
  test::VtModel terminal(int columns, int rows) const {
    test::VtModel vt(columns, rows);
    vt.acceptMultiplexerOutput();
    vt.feed(drawn_);
    return vt;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string drawn_;
};

// Inside tmux the screen is cleared in the PC's black and its margins and blanks are not
// written out: tmux keeps the background of a clear, and its client shows it.
TEST_F(EndToEnd, TmuxShowsTheClearedMarginsInBlackOnTheUsersTerminal) {
  disk_.write("go.bat", "ECHO OFF\r\nPICKER7\r\n");
  const std::string attached = (disk_.path() / "attached").string();
  TmuxSession tmux("until [ -e " + quoted(attached) + " ]; do sleep 0.05; done; exec " + std::string(QUIRK_BINARY) +
                       " --display terminal --mute --disk " + quoted(disk_.path().string()) + " GO",
                   80, 24);
  tmux.set("status off");
  TmuxClientOnPty client(tmux.socket(), 80, 24);
  ASSERT_TRUE(client.waitFor(80, 24, [&](const test::VtModel&) { return client.drewAnything(); }));
  run("touch " + quoted(attached));
  // Drawn whole: the notice's last row is its bottom rule.
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += "\u2550";
  ASSERT_TRUE(client.waitFor(80, 24, [&](const test::VtModel& vt) { return vt.text(24, 21, 40) == rule; }))
      << tmux.screen();

  // The notice as the machine has it, one column a cell in the middle; the blank row 25
  // is the row a terminal of 24 rows leaves out.
  const test::RunResult notice = test::boot(disk_, "GO", "");
  ASSERT_EQ(rowsLeftOut(notice.screen, 1), std::vector<int>{25});
  const auto ansi = [](int pc) { return "ansi:" + std::to_string(ansiColor(pc)); };
  const test::VtModel vt = client.terminal(80, 24);
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const test::VtModel::Cell& shown = vt.at(row, column);
      const bool margin = column <= 20 || column > 60;
      const Cell cell = margin ? Cell{' ', 0, 0} : notice.screen.cell(row, column - 20);
      const char32_t ch = cell.ch == 0 ? U' ' : cp437ToUnicode(cell.ch);
      ASSERT_EQ(shown.ch, ch) << row << "," << column;
      ASSERT_EQ(shown.bg, ansi(cell.bg)) << row << "," << column;
      if (ch != U' ') {
        ASSERT_EQ(shown.fg, ansi(cell.fg)) << row << "," << column;
      }
    }
  }
}

TEST_F(EndToEnd, ADumbTerminalGetsOneLineAndStatusOne) {
  TmuxSession tmux("TERM=dumb " + std::string(QUIRK_BINARY) + " --display terminal --mute --disk " +
                   quoted(disk_.path().string()) + "; echo EXIT=$?; sleep 30");
  ASSERT_TRUE(tmux.waitForText("EXIT=1")) << tmux.screen();
  const std::string screen = tmux.screen();
  EXPECT_EQ(rowOf(screen, "quirk: TERM=dumb cannot place the cursor (try --display window or headless)"), 0) << screen;
  EXPECT_EQ(rowOf(screen, "EXIT=1"), 1) << screen;
}

TEST_F(EndToEnd, ANonUtf8LocaleDrawsLinesWithTheAlternateCharacterSet) {
  TmuxSession tmux("LANG=C LC_ALL=C " + std::string(QUIRK_BINARY) + " --display terminal --mute --disk " +
                   quoted(disk_.path().string()) + " PICKER7; sleep 30");
  reachMenu(tmux);
  // tmux keeps line-drawing cells as the VT100 letters that drew them.
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("lqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqk"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Make Your Choice:"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("?"), std::string::npos) << screen;
  tmux.keys("C-c");
}

struct FatalCase {
  int signalNumber;
  const char* name;
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class FatalSignals : public EndToEnd, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalSignals, GiveTheTerminalBackThenWhatStderrHeld) {
  TmuxSession tmux(command());
  ASSERT_TRUE(tmux.waitForText("Press Any Key To Continue")) << tmux.screen();
  const int quirk = tmux.child();
  ASSERT_GT(quirk, 0);
  // Something written to quirk's stderr while it ran: held until the terminal is back.
  run("echo HELD-LINE >> /proc/" + std::to_string(quirk) + "/fd/2");
  EXPECT_EQ(tmux.screen().find("HELD-LINE"), std::string::npos) << tmux.screen();
  kill(quirk, GetParam().signalNumber);
  expectGivenBack(tmux, std::to_string(128 + GetParam().signalNumber));
  EXPECT_NE(tmux.screen().find("HELD-LINE"), std::string::npos) << tmux.screen();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FatalSignals,
    ::testing::Values(FatalCase{SIGUSR1, "SIGUSR1"}, FatalCase{SIGUSR2, "SIGUSR2"}, FatalCase{SIGALRM, "SIGALRM"},
                      FatalCase{SIGVTALRM, "SIGVTALRM"}, FatalCase{SIGPROF, "SIGPROF"}, FatalCase{SIGXCPU, "SIGXCPU"},
                      FatalCase{SIGSYS, "SIGSYS"}, FatalCase{SIGTRAP, "SIGTRAP"}, FatalCase{SIGABRT, "SIGABRT"},
                      FatalCase{SIGBUS, "SIGBUS"}, FatalCase{SIGSTKFLT, "SIGSTKFLT"}, FatalCase{SIGPWR, "SIGPWR"},
                      FatalCase{SIGIO, "SIGIO"}, FatalCase{SIGRTMIN, "SIGRTMIN"}, FatalCase{SIGRTMAX, "SIGRTMAX"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, AFileSizeLimitIsAWriteErrorNotADeath) {
  TmuxSession tmux("sh -c " +
                   quoted("ulimit -S -f 0; " + std::string(QUIRK_BINARY) + " --display terminal --mute --disk " +
                          quoted(disk_.path().string()) + " SETUP; echo EXIT=$?; sleep 30"));
  for (const char* screen : {"What type of monitor", "Do you use a mouse?", "Do you want sound?", "Use metric units?",
                             "Choose menu selection", "Is this correct?"}) {
    ASSERT_TRUE(tmux.waitForText(screen)) << tmux.screen();
    tmux.keys("Enter");
  }
  ASSERT_TRUE(tmux.waitForText("File too large")) << tmux.screen();
  ASSERT_TRUE(tmux.waitForText("A>")) << tmux.screen();
  for (const auto& entry : std::filesystem::directory_iterator(disk_.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.empty() || name[0] != '.') << "a temporary file is left: " << name;
  }
  tmux.text("EXIT");
  tmux.keys("Enter");
  EXPECT_TRUE(tmux.waitForText("EXIT=0")) << tmux.screen();
}

TEST_F(EndToEnd, CtrlZSuspendsWithTheTerminalBackAndFgRedraws) {
  // A shell with job control, as a user has.
  TmuxSession tmux("exec bash --norc --noprofile -i");
  tmux.text("PS1='$ '; settings=$(stty -g); clear; " + std::string(QUIRK_BINARY) + " --display terminal --disk " +
            quoted(disk_.path().string()) + " PICKER7");
  tmux.keys("Enter");
  reachMenu(tmux);
  tmux.keys("C-z");
  ASSERT_TRUE(tmux.waitForText("Stopped")) << tmux.screen();
  EXPECT_EQ(tmux.flags(), "alt=0 cursor=1\n");
  // Printed from pieces, so that the line as typed is not taken for its output.
  tmux.text("[ \"$settings\" = \"$(stty -g)\" ] && printf 'TTY-SAME=%s\\n' yes");
  tmux.keys("Enter");
  EXPECT_TRUE(tmux.waitForText("TTY-SAME=yes")) << tmux.screen();

  tmux.text("fg");
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitForText("Make Your Choice:")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("Stopped"), std::string::npos) << "everything drawn again";
  EXPECT_EQ(tmux.flags(), "alt=1 cursor=0\n");
  tmux.keys("C-c");
  ASSERT_TRUE(tmux.waitFor([](const std::string& s) { return s.find("Make Your Choice") == std::string::npos; }));
  EXPECT_EQ(tmux.flags(), "alt=0 cursor=1\n");
}

TEST_F(EndToEnd, CtrlZThroughAWrapperUnderLoadAlwaysComesBack) {
  // sh -c stops at once on Ctrl-Z and its shell takes the terminal back, while quirk,
  // niced and sharing one core with a busy loop, may not have run yet.
  TmuxSession tmux("exec bash --norc --noprofile -i");
  const std::string pin = test::haveProgram("taskset") ? "taskset -c 0 " : "";
  tmux.text("PS1='$ '; settings=$(stty -g); " + pin + "timeout 120 sh -c 'while :; do :; done' & clear; " + pin +
            "nice -n 19 sh -c " +
            quoted(std::string(QUIRK_BINARY) + " --display terminal --mute --disk " + quoted(disk_.path().string()) +
                   " SETUP; printf 'WRAPPER-%s\\n' END"));
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitForText("What type of monitor", milliseconds(20000))) << tmux.screen();
  for (int round = 1; round <= 4; ++round) {
    tmux.keys("C-z");
    // Slow on purpose: quirk may get its turn on the busy core only after a while. When
    // the shell was first, its note went with quirk's screen; the shell knows all the same.
    const milliseconds patience(20000);
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return tmux.flags() == "alt=0 cursor=1\n"; }, patience))
        << "round " << round << ": " << tmux.flags() << "\n"
        << tmux.screen();
    const std::string same = "TTY-SAME-" + std::to_string(round);
    tmux.text("clear; jobs; [ \"$settings\" = \"$(stty -g)\" ] && printf 'TTY-SAME-%s\\n' " + std::to_string(round));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitForText(same, patience)) << tmux.screen();
    EXPECT_NE(tmux.screen().find("Stopped"), std::string::npos) << tmux.screen();
    tmux.text("fg");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.waitForText("What type of monitor", patience))
        << "round " << round << ": quirk did not come back\n"
        << tmux.screen();
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return tmux.flags() == "alt=1 cursor=0\n"; }, patience))
        << "round " << round << ": " << tmux.flags() << "\n"
        << tmux.screen();
  }
  // Still answering keys: Esc leaves setup for the prompt.
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitForText("A>", milliseconds(20000))) << tmux.screen();
  tmux.text("EXIT");
  tmux.keys("Enter");
  EXPECT_TRUE(tmux.waitForText("WRAPPER-END", milliseconds(20000))) << tmux.screen();
  tmux.text("kill %1");
  tmux.keys("Enter");
}

TEST_F(EndToEnd, ShrinkingAsksForRoomAndGrowingRedraws) {
  TmuxSession tmux(command());
  reachMenu(tmux);
  tmux.resize(30, 20);
  ASSERT_TRUE(tmux.waitForText("Please make the terminal at")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("Make Your Choice"), std::string::npos);
  tmux.resize(80, 25);
  ASSERT_TRUE(tmux.waitForText("Make Your Choice:")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("Please make"), std::string::npos);
  tmux.keys("C-c");
  expectGivenBack(tmux);
}

}  // namespace
}  // namespace quirk
