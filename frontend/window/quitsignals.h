#pragma once

#include <signal.h>

#include <array>

#include "frontend/host/signals.h"

namespace quirk {

// SIGINT, SIGTERM and SIGHUP power the machine off as closing the window does. The
// handler writes a byte to a pipe. A wait that polls descriptors of its own watches
// fd() and asks take(); for a wait only SDL can end, a thread of ours reads the pipe
// instead and turns each byte into an SDL_QUIT (a handler may not touch SDL's queue).
// A second signal ends the process as the signal would, should the power-off hang; one
// the caller ignores (nohup) stays ignored. One at a time: a second object while one
// is installed does nothing.
class QuitSignals {
 public:
  enum class Wake { byPolling, throughSdl };

  QuitSignals() = default;
  ~QuitSignals() { uninstall(); }
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Catches the signals at once, to be polled; a signal that comes before the wait is
  // chosen stays in the pipe for it.
  void install();
  // For a wait only SDL can end: from here on a thread turns each signal into SDL_QUIT.
  void wakeThroughSdl();
  // Puts back what was there before, where ours is still the handler installed.
  void uninstall();

  // Readable once a signal came; -1 unless installed to be polled.
  int fd() const { return wake_ == Wake::byPolling ? pipeRead_ : -1; }
  // Whether a signal came since the last look.
  bool take();

 private:
  bool installed_ = false;
  Wake wake_ = Wake::byPolling;
  int pipeRead_ = -1;  // ours when polled; the thread's, which is detached, otherwise
  int pipeWrite_ = -1;
  std::array<struct sigaction, kPowerOffSignals.size()> previous_{};
  std::array<bool, kPowerOffSignals.size()> caught_{};
};

}  // namespace quirk
