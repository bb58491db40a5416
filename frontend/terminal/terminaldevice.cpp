#include "frontend/terminal/terminaldevice.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include "frontend/host/signals.h"
#include "frontend/terminal/escapes.h"
#include "frontend/terminal/terminfo.h"

namespace quirk {
namespace {

constexpr std::size_t kRestoreCapacity = 512;
// Ends whatever sequence the terminal was in the middle of when a signal cut a write
// short, so that what we send next is read as it is meant.
constexpr char kCancel = 0x18;

// What the signal handlers need, and nothing else: they may only touch plain data and
// call async-signal-safe functions.
struct SignalShared {
  int inFd = -1;
  int outFd = -1;
  int wakeWrite = -1;
  pid_t mainThread = 0;  // the thread that draws; a stop is done there
  termios original{};
  std::array<char, kRestoreCapacity> restoreBytes{};
  std::size_t restoreLength = 0;
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t interrupted = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t stops = 0;  // goes up each time the handler gave the terminal back to stop
};
SignalShared gShared;
FatalSignalChain gFatalChain;

struct SavedActions {
  std::array<struct sigaction, kPowerOffSignals.size()> powerOff{};
  struct sigaction resize {};
  struct sigaction suspend {};
  struct sigaction resume {};
};
SavedActions gSaved;

pid_t currentThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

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

// Async-signal-safe: used by the signal handlers as well as on the ordinary ways out.
// SIGTTOU is held back meanwhile, so that a shell that has already taken the terminal
// back (a wrapper that stopped first) cannot stop us halfway; the tty settings are put
// back only while we are in the foreground, since a shell in the foreground has put
// back its own.
void restoreTerminalRaw(bool cancelFirst) {
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  if (cancelFirst) writeAllRaw(gShared.outFd, &kCancel, 1);
  writeAllRaw(gShared.outFd, gShared.restoreBytes.data(), gShared.restoreLength);
  const pid_t foreground = tcgetpgrp(gShared.inFd);  // -1 for a terminal that is not our controlling one
  if (foreground < 0 || foreground == getpgrp()) tcsetattr(gShared.inFd, TCSADRAIN, &gShared.original);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void writeLateNote() {
  static constexpr char kNote[] = "quirk: stopped; fg brings it back\r\n";
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  writeAllRaw(gShared.outFd, kNote, sizeof kNote - 1);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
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
void onContinue(int) {
  gShared.continued = 1;
  wakeUp();
}

// Ctrl-Z. The terminal is given back and the process stopped here and now, not later
// from the main loop: by then a wrapper (sh -c, make) may have stopped and its shell
// taken the terminal back. SIGCONT is held back while this runs, so a continue that
// came meanwhile (the user's fg) shows as pending and there is no second stop; once
// this returns, onContinue notes it and the main loop takes the terminal over again.
void onStop(int) {
  const int saved = errno;
  // Only the drawing thread stops us, so nothing is drawn between giving the terminal
  // back and the stop.
  if (gShared.mainThread != 0 && currentThread() != gShared.mainThread) {
    syscall(SYS_tgkill, getpid(), gShared.mainThread, SIGTSTP);
    errno = saved;
    return;
  }
  if (gShared.active != 0) {
    // A wrapper's shell may have taken the terminal back already, its note and prompt
    // drawn on our screen and gone with it: say what happened in their place.
    const bool late = tcgetpgrp(gShared.inFd) != getpgrp();
    restoreTerminalRaw(true);
    if (late) writeLateNote();
    gShared.stops = gShared.stops + 1;
  }
  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, SIGCONT) == 0) {
    struct sigaction ours {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGTSTP, &byDefault, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stopped here until the shell's fg
    sigaction(SIGTSTP, &ours, nullptr);
  }
  gShared.continued = 1;
  wakeUp();
  errno = saved;
}

// A fatal signal: the terminal comes back, then the signal goes on to what was there
// before us, so the process ends as it would have.
void onFatal(int signalNumber, siginfo_t* info, void*) {
  if (gShared.active != 0) {
    gShared.active = 0;
    restoreTerminalRaw(true);
  }
  gFatalChain.passOn(signalNumber, info);
}

void install(int signalNumber, void (*handler)(int), int flags, struct sigaction* saved,
             std::initializer_list<int> alsoBlocked = {}) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int other : alsoBlocked) sigaddset(&action.sa_mask, other);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, saved);
}

bool isTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace

TerminalDevice::TerminalDevice(int inFd, int outFd, const TerminfoEntry& terminfo, const std::string& term,
                               const std::string& leaveExtra)
    : inFd_(inFd), outFd_(outFd) {
  if (!isTerminal(inFd) || !isTerminal(outFd)) {
    throw std::runtime_error("the terminal display needs a terminal on stdin and stdout (try --display headless)");
  }
  if (terminfo.found && !terminfo.cursorAddressing) {
    throw std::runtime_error("TERM=" + term + " cannot place the cursor (try --display window or headless)");
  }
  if (gShared.active != 0) throw std::runtime_error("the terminal is already in use");
  termios original{};
  if (tcgetattr(inFd, &original) != 0) throw std::runtime_error("cannot read the terminal's settings");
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
  gShared.mainThread = currentThread();
  gShared.original = original;
  std::memcpy(gShared.restoreBytes.data(), leaveBytes_.data(), leaveBytes_.size());
  gShared.restoreLength = leaveBytes_.size();
  gShared.interrupted = 0;
  gShared.resized = 0;
  gShared.continued = 0;

  for (std::size_t i = 0; i < kPowerOffSignals.size(); ++i) {
    install(kPowerOffSignals[i], onPowerOffSignal, 0, &gSaved.powerOff[i]);
  }
  gFatalChain.install(onFatal);
  install(SIGWINCH, onResize, SA_RESTART, &gSaved.resize);
  install(SIGTSTP, onStop, SA_RESTART, &gSaved.suspend, {SIGCONT});
  install(SIGCONT, onContinue, SA_RESTART, &gSaved.resume);

  enterModes();
}

TerminalDevice::~TerminalDevice() {
  restore();
  for (std::size_t i = 0; i < kPowerOffSignals.size(); ++i)
    sigaction(kPowerOffSignals[i], &gSaved.powerOff[i], nullptr);
  gFatalChain.uninstall();
  sigaction(SIGWINCH, &gSaved.resize, nullptr);
  sigaction(SIGTSTP, &gSaved.suspend, nullptr);
  sigaction(SIGCONT, &gSaved.resume, nullptr);
  gShared.mainThread = 0;
  const int wakeWrite = gShared.wakeWrite;
  gShared.wakeWrite = -1;
  close(wakeWrite);
  close(wakeRead_);
}

void TerminalDevice::enterModes() {
  termios raw = gShared.original;
  // Keys one by one, unechoed; Ctrl-S/Ctrl-Q reach the machine. ISIG stays, so Ctrl-Z
  // and Ctrl-\ arrive as signals. Ctrl-C comes as a key: as a signal it would reach
  // every process in the foreground group, and a make or script that started quirk
  // would end on it as though it had failed, where quirk powers off cleanly.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  // Continued in the background (bg), this stops us with SIGTTOU until the shell's fg.
  tcsetattr(inFd_, TCSADRAIN, &raw);
  gShared.active = 1;
  active_ = true;
  write(enterBytes_);
}

void TerminalDevice::restore() {
  if (!active_) return;
  active_ = false;
  if (gShared.active == 0) return;  // already given back for a stop
  gShared.active = 0;
  restoreTerminalRaw(false);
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
  const sig_atomic_t stops = gShared.stops;
  // Once a stop gave the terminal back, the rest belongs to a screen that is drawn
  // again in full after the fg.
  while (alive_ && !bytes.empty() && stops == gShared.stops) {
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

void TerminalDevice::wait(Clock::time_point until, std::string& input, int alsoWatch) {
  const Clock::duration left = until - Clock::now();
  timespec timeout{};
  if (left > Clock::duration::zero()) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timeout.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    timeout.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  }
  // Once the terminal has gone it is not watched: a hung-up terminal would report
  // itself ready for ever.
  std::array<pollfd, 3> fds{};
  nfds_t count = 0;
  fds[count++] = {wakeRead_, POLLIN, 0};
  if (alsoWatch >= 0) fds[count++] = {alsoWatch, POLLIN, 0};
  pollfd* const terminal = alive_ ? &fds[count++] : nullptr;
  if (terminal != nullptr) *terminal = {inFd_, POLLIN, 0};
  const int ready = ppoll(fds.data(), count, &timeout, nullptr);
  if (ready <= 0) return;
  if ((fds[0].revents & POLLIN) != 0) {
    char drain[64];
    while (read(wakeRead_, drain, sizeof drain) > 0) {
    }
  }
  if (terminal != nullptr && (terminal->revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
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
  if (gShared.continued != 0) {
    gShared.continued = 0;
    events.continued = true;
  }
  return events;
}

void TerminalDevice::reenter() {
  if (!active_) return;
  enterModes();
}

}  // namespace quirk
