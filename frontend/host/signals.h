#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <vector>

namespace quirk {

// One rule for every front end: SIGINT, SIGTERM and SIGHUP power the machine off cleanly
// (each front end catches those itself); every other catchable signal whose default
// action ends the process is fatal: whatever the process took over (the terminal,
// stderr) is put back, then the process ends as the signal would have ended it.
inline constexpr std::array<int, 3> kPowerOffSignals = {SIGINT, SIGTERM, SIGHUP};

// The fatal signals: the standard ones whose default is to terminate or dump core, and
// every real-time signal (their number is known only at run time).
inline std::vector<int> fatalSignals() {
  std::vector<int> signals = {
      SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV,
      SIGUSR2,   SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
#ifdef SIGIO
      SIGIO,
#endif
  };
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) signals.push_back(signalNumber);
  return signals;
}

// Catches the fatal signals as one link of a chain: the handler does its own work, then
// passOn() hands the signal to whatever was there before (another link, a sanitizer's
// report, in the end the default action), so the process still ends as it would have.
// A signal that is ignored is left alone, and so is one that something else handles,
// unless it ends the process in any case (a fault, abort). On the way out a signal's
// earlier action is put back only where ours is still the one installed: a module that
// installed its own since keeps it. One chain object per handler, kept alive while
// installed.
class FatalSignalChain {
 public:
  using Handler = void (*)(int, siginfo_t*, void*);

  void install(Handler handler) {
    remember(handler);
    handler_ = handler;
    for (const int signalNumber : fatalSignals()) {
      struct sigaction current {};
      if (signalNumber <= 0 || signalNumber >= NSIG || sigaction(signalNumber, nullptr, &current) != 0) continue;
      if (!mayCatch(signalNumber, current)) continue;
      struct sigaction action {};
      action.sa_sigaction = handler;
      sigemptyset(&action.sa_mask);
      // NODEFER: the signal raised again from inside the handler is delivered at once.
      action.sa_flags = SA_SIGINFO | SA_NODEFER;
      if (sigaction(signalNumber, &action, &previous_[signalNumber]) == 0) installed_[signalNumber] = true;
    }
  }

  void uninstall() {
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
      if (!installed_[signalNumber]) continue;
      installed_[signalNumber] = false;
      struct sigaction current {};
      if (sigaction(signalNumber, nullptr, &current) != 0) continue;
      if ((current.sa_flags & SA_SIGINFO) == 0 || current.sa_sigaction != handler_) continue;
      sigaction(signalNumber, &previous_[signalNumber], nullptr);
    }
  }

  // Async-signal-safe. A fault the processor raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL)
  // comes again when the handler returns, now to the earlier action with its own
  // details; any other signal is raised again.
  void passOn(int signalNumber, const siginfo_t* info) const {
    if (signalNumber <= 0 || signalNumber >= NSIG) return;
    if (installed_[signalNumber]) sigaction(signalNumber, &previous_[signalNumber], nullptr);
    if (fault(signalNumber) && info != nullptr && info->si_code > 0) return;
    raise(signalNumber);
  }

 private:
  static bool fault(int signalNumber) {
    return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE || signalNumber == SIGILL;
  }

  // The handlers of every chain link, so that a later link may go on top of an earlier one.
  static std::array<Handler, 4>& links() {
    static std::array<Handler, 4> handlers{};
    return handlers;
  }
  static void remember(Handler handler) {
    for (Handler& slot : links()) {
      if (slot == handler) return;
      if (slot == nullptr) {
        slot = handler;
        return;
      }
    }
  }

  static bool mayCatch(int signalNumber, const struct sigaction& current) {
    if ((current.sa_flags & SA_SIGINFO) != 0) {
      for (Handler link : links()) {
        if (link != nullptr && link == current.sa_sigaction) return true;
      }
    } else {
      if (current.sa_handler == SIG_IGN) return false;
      if (current.sa_handler == SIG_DFL) return true;
    }
    return fault(signalNumber) || signalNumber == SIGABRT;
  }

  Handler handler_ = nullptr;
  std::array<struct sigaction, NSIG> previous_{};
  std::array<bool, NSIG> installed_{};
};

}  // namespace quirk
