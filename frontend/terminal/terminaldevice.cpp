#include "frontend/terminal/terminaldevice.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "frontend/terminal/escapes.h"
#include "frontend/terminal/terminfo.h"

namespace quirk {
namespace {

constexpr std::array<int, 3> kPowerOffSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array<int, 6> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr std::size_t kRestoreCapacity = 512;

// What the signal handlers need, and nothing else: they may only touch plain data and
// call async-signal-safe functions.
struct SignalShared {
  int inFd = -1;
  int outFd = -1;
  int wakeWrite = -1;
  termios original{};
  std::array<char, kRestoreCapacity> restoreBytes{};
  std::size_t restoreLength = 0;
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t interrupted = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t suspend = 0;
  volatile sig_atomic_t continued = 0;
};
SignalShared gShared;

struct SavedActions {
  std::array<struct sigaction, kPowerOffSignals.size()> powerOff{};
  std::array<struct sigaction, kCrashSignals.size()> crash{};
  struct sigaction resize {};
  struct sigaction suspend {};
  struct sigaction resume {};
};
SavedActions gSaved;

void writeAllRaw(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Async-signal-safe: used by the crash handler as well as on the ordinary ways out.
void restoreTerminalRaw() {
  writeAllRaw(gShared.outFd, gShared.restoreBytes.data(), gShared.restoreLength);
  tcsetattr(gShared.inFd, TCSADRAIN, &gShared.original);
}

void wakeUp() {
  const int saved = errno;
  const char byte = 1;
  if (gShared.wakeWrite >= 0) {
    const ssize_t ignored = ::write(gShared.wakeWrite, &byte, 1);
    static_cast<void>(ignored);
  }
  errno = saved;
}

void onPowerOffSignal(int) {
  gShared.interrupted = 1;
  wakeUp();
}
void onResize(int) {
  gShared.resized = 1;
  wakeUp();
}
void onSuspend(int) {
  gShared.suspend = 1;
  wakeUp();
}
void onContinue(int) {
  gShared.continued = 1;
  wakeUp();
}

// Installed with SA_RESETHAND | SA_NODEFER: the default action is back in place when this
// runs, so raising the signal again ends the process as it would have without us.
void onCrash(int signalNumber) {
  if (gShared.active != 0) restoreTerminalRaw();
  raise(signalNumber);
}

void install(int signalNumber, void (*handler)(int), int flags, struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, saved);
}

bool isTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace

TerminalDevice::TerminalDevice(int inFd, int outFd, const std::string& leaveExtra) : inFd_(inFd), outFd_(outFd) {
  if (!isTerminal(inFd) || !isTerminal(outFd)) {
    throw std::runtime_error("the terminal display needs a terminal on stdin and stdout (try --display headless)");
  }
  if (gShared.active != 0) throw std::runtime_error("the terminal is already in use");
  termios original{};
  if (tcgetattr(inFd, &original) != 0) throw std::runtime_error("cannot read the terminal's settings");

  const TerminfoStrings terminfo = lookUpTerminfo(outFd);
  const bool alternate = !terminfo.found || !terminfo.enterAlternateScreen.empty();
  const std::string enterAlternate = terminfo.found ? terminfo.enterAlternateScreen : "\x1b[?1049h";
  const std::string leaveAlternate = terminfo.found ? terminfo.leaveAlternateScreen : "\x1b[?1049l";
  enterBytes_ = enterAlternate + escape::kHideCursor + escape::kReset + escape::kClearScreen;
  leaveBytes_ = std::string(escape::kReset) + leaveExtra;
  // Without an alternate screen (the Linux console) the shell gets a clean screen back.
  if (!alternate) leaveBytes_ += std::string(escape::kClearScreen) + "\x1b[H";
  leaveBytes_ += escape::kShowCursor + leaveAlternate;
  if (leaveBytes_.size() > kRestoreCapacity) leaveBytes_ = std::string(escape::kReset) + escape::kShowCursor;

  int pipeFds[2] = {-1, -1};
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot make the wake-up pipe");
  wakeRead_ = pipeFds[0];

  gShared.inFd = inFd;
  gShared.outFd = outFd;
  gShared.wakeWrite = pipeFds[1];
  gShared.original = original;
  std::memcpy(gShared.restoreBytes.data(), leaveBytes_.data(), leaveBytes_.size());
  gShared.restoreLength = leaveBytes_.size();
  gShared.interrupted = 0;
  gShared.resized = 0;
  gShared.suspend = 0;
  gShared.continued = 0;

  for (std::size_t i = 0; i < kPowerOffSignals.size(); ++i) {
    install(kPowerOffSignals[i], onPowerOffSignal, 0, &gSaved.powerOff[i]);
  }
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    install(kCrashSignals[i], onCrash, SA_RESETHAND | SA_NODEFER, &gSaved.crash[i]);
  }
  install(SIGWINCH, onResize, SA_RESTART, &gSaved.resize);
  install(SIGTSTP, onSuspend, SA_RESTART, &gSaved.suspend);
  install(SIGCONT, onContinue, SA_RESTART, &gSaved.resume);

  enterModes();
}

TerminalDevice::~TerminalDevice() {
  restore();
  for (std::size_t i = 0; i < kPowerOffSignals.size(); ++i)
    sigaction(kPowerOffSignals[i], &gSaved.powerOff[i], nullptr);
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) sigaction(kCrashSignals[i], &gSaved.crash[i], nullptr);
  sigaction(SIGWINCH, &gSaved.resize, nullptr);
  sigaction(SIGTSTP, &gSaved.suspend, nullptr);
  sigaction(SIGCONT, &gSaved.resume, nullptr);
  const int wakeWrite = gShared.wakeWrite;
  gShared.wakeWrite = -1;
  close(wakeWrite);
  close(wakeRead_);
}

void TerminalDevice::enterModes() {
  termios raw = gShared.original;
  // Keys one by one, unechoed; Ctrl-S/Ctrl-Q reach the machine. ISIG stays, so Ctrl-C,
  // Ctrl-Z and Ctrl-\ arrive as signals.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(inFd_, TCSADRAIN, &raw);
  gShared.active = 1;
  active_ = true;
  write(enterBytes_);
}

void TerminalDevice::restore() {
  if (!active_) return;
  active_ = false;
  gShared.active = 0;
  restoreTerminalRaw();
}

TerminalSize TerminalDevice::size() const {
  TerminalSize size;
  winsize window{};
  if (ioctl(outFd_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    size.columns = window.ws_col;
    size.rows = window.ws_row;
    size.pixelWidth = window.ws_xpixel;
    size.pixelHeight = window.ws_ypixel;
  }
  return size;
}

void TerminalDevice::write(std::string_view bytes) {
  while (alive_ && !bytes.empty()) {
    const ssize_t written = ::write(outFd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{outFd_, POLLOUT, 0};
        poll(&out, 1, 100);
        continue;
      }
      alive_ = false;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TerminalDevice::wait(Clock::time_point until, std::string& input) {
  const Clock::duration left = until - Clock::now();
  timespec timeout{};
  if (left > Clock::duration::zero()) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timeout.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    timeout.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  }
  // Once the terminal has gone only the wake-up pipe is watched: a hung-up terminal
  // would report itself ready for ever.
  std::array<pollfd, 2> fds = {{{wakeRead_, POLLIN, 0}, {inFd_, POLLIN, 0}}};
  const int ready = ppoll(fds.data(), alive_ ? 2 : 1, &timeout, nullptr);
  if (ready <= 0) return;
  if ((fds[0].revents & POLLIN) != 0) {
    char drain[64];
    while (read(wakeRead_, drain, sizeof drain) > 0) {
    }
  }
  if (alive_ && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    char buffer[4096];
    const ssize_t got = read(inFd_, buffer, sizeof buffer);
    if (got > 0) {
      input.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      alive_ = false;  // the terminal hung up
    }
  }
}

TerminalEvents TerminalDevice::takeEvents() {
  TerminalEvents events;
  // Each flag is read and cleared on its own; a signal between the two steps is kept
  // for the next look.
  if (gShared.interrupted != 0) {
    gShared.interrupted = 0;
    events.interrupted = true;
  }
  if (gShared.resized != 0) {
    gShared.resized = 0;
    events.resized = true;
  }
  if (gShared.suspend != 0) {
    gShared.suspend = 0;
    events.suspend = true;
  }
  if (gShared.continued != 0) {
    gShared.continued = 0;
    events.continued = true;
  }
  return events;
}

void TerminalDevice::suspend() {
  restore();
  struct sigaction ours {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, &ours);
  raise(SIGTSTP);  // stopped here until the shell's fg
  sigaction(SIGTSTP, &ours, nullptr);
  enterModes();
  gShared.continued = 0;
}

void TerminalDevice::reenter() {
  if (!active_) return;
  enterModes();
}

}  // namespace quirk
