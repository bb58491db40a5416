/*
 * Carries power-off signals out of the signal handler through a pipe, to a polling wait or to
 * SDL's event queue. install() opens the pipe and then sets the handlers; wakeThroughSdl() may
 * later hand the read end to a detached thread, after which take() and fd() no longer offer it.
 * The handler sees only the atomics below, and gActive keeps them to one object at a time.
 */
#include "frontend/window/quitsignals.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace quirk {
namespace {

constexpr char kQuit = 'q';
constexpr char kStop = 's';

// What the handler may reach: plain data only.
std::atomic<int> gWakeFd{-1};
std::atomic<int> gSignalsSeen{0};
std::atomic<bool> gActive{false};

void onQuitSignal(int signalNumber) {
  // The handler may interrupt code that is about to read errno, so it is put back at the end.
  const int saved = errno;
  // The count is shared by the caught signals: SIGINT followed by SIGTERM is already a second.
  if (gSignalsSeen.fetch_add(1) > 0) {
    // The second: the power-off has not ended the process, so the signal does.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signalNumber, &byDefault, nullptr);
    // The signal is blocked while its handler runs, so this one stays pending and takes effect on
    // return.
    raise(signalNumber);
  }
  const int fd = gWakeFd.load();
  if (fd >= 0) {
    const ssize_t ignored = ::write(fd, &kQuit, 1);
    static_cast<void>(ignored);
  }
  errno = saved;
}

// Reads the pipe until it is closed or told to stop; each signal an SDL_QUIT.
void pushQuits(int fd) {
  char byte = 0;
  for (;;) {
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == kStop) break;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
  ::close(fd);
}

}  // namespace

void QuitSignals::install() {
  if (installed_ || gActive.exchange(true)) return;
  int fds[2] = {-1, -1};
  // Non-blocking, so take() can stop at an empty pipe and the handler cannot hang on a full one.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    gActive = false;
    return;
  }
  installed_ = true;
  wake_ = Wake::byPolling;
  pipeRead_ = fds[0];
  pipeWrite_ = fds[1];
  // Set before the handlers go in, so the first signal already finds the pipe.
  gWakeFd = pipeWrite_;
  gSignalsSeen = 0;
  for (std::size_t i = 0; i < kPowerOffSignals.size(); ++i) {
    struct sigaction current {};
    sigaction(kPowerOffSignals[i], nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kPowerOffSignals[i], &action, &previous_[i]);
    caught_[i] = true;
  }
}

void QuitSignals::wakeThroughSdl() {
  if (!installed_ || wake_ == Wake::throughSdl) return;
  wake_ = Wake::throughSdl;
  // The thread's reads wait; the handler's writes never do, even should nobody read.
  fcntl(pipeRead_, F_SETFL, fcntl(pipeRead_, F_GETFL) & ~O_NONBLOCK);
  std::thread(pushQuits, pipeRead_).detach();
  pipeRead_ = -1;
}

bool QuitSignals::take() {
  if (!installed_ || wake_ != Wake::byPolling) return false;
  // Empties the pipe: several signals between two looks count as one.
  bool came = false;
  char bytes[16];
  ssize_t got = 0;
  while ((got = ::read(pipeRead_, bytes, sizeof bytes)) > 0) came = true;
  return came;
}

void QuitSignals::uninstall() {
  if (!installed_) return;
  installed_ = false;
  for (std::size_t i = 0; i < kPowerOffSignals.size(); ++i) {
    if (!caught_[i]) continue;
    caught_[i] = false;
    struct sigaction current {};
    sigaction(kPowerOffSignals[i], nullptr, &current);
    // Something installed since (a library) keeps its own.
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == onQuitSignal) {
      sigaction(kPowerOffSignals[i], &previous_[i], nullptr);
    }
  }
  gWakeFd = -1;
  if (wake_ == Wake::throughSdl) {
    // The thread closes the read end itself. Should the pipe be too full for this byte, closing
    // the write end still ends its loop.
    const ssize_t ignored = ::write(pipeWrite_, &kStop, 1);
    static_cast<void>(ignored);
  } else {
    ::close(pipeRead_);
  }
  ::close(pipeWrite_);
  pipeRead_ = -1;
  pipeWrite_ = -1;
  gActive = false;
}

}  // namespace quirk
