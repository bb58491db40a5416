#pragma once

#include <signal.h>

#include <array>
#include <cstddef>

namespace quirk {

// The signals whose default action ends the process, from a fault or from outside.
// Whatever the process took over (the terminal, stderr) is put back before it ends.
inline constexpr std::array<int, 14> kFatalSignals = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT, SIGTRAP, SIGSYS,
                                                      SIGQUIT, SIGUSR1, SIGUSR2, SIGVTALRM, SIGALRM, SIGPROF, SIGXCPU};

// Catches the fatal signals as one link of a chain: the handler does its own work, then
// passOn() hands the signal to whatever was there before (another link, a sanitizer's
// report, in the end the default action), so the process still ends as it would have.
// A signal that is ignored is left alone, and so is one that something else handles,
// unless it ends the process in any case (a fault, abort). One chain object per
// handler, kept alive while installed.
class FatalSignalChain {
 public:
  using Handler = void (*)(int, siginfo_t*, void*);

  void install(Handler handler) {
    remember(handler);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      struct sigaction current {};
      sigaction(kFatalSignals[i], nullptr, &current);
      if (!mayCatch(kFatalSignals[i], current)) continue;
      struct sigaction action {};
      action.sa_sigaction = handler;
      sigemptyset(&action.sa_mask);
      // NODEFER: the signal raised again from inside the handler is delivered at once.
      action.sa_flags = SA_SIGINFO | SA_NODEFER;
      sigaction(kFatalSignals[i], &action, &previous_[i]);
      installed_[i] = true;
    }
  }

  void uninstall() {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      if (installed_[i]) sigaction(kFatalSignals[i], &previous_[i], nullptr);
      installed_[i] = false;
    }
  }

  // Async-signal-safe. A fault the processor raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL)
  // comes again when the handler returns, now to the earlier action with its own
  // details; any other signal is raised again.
  void passOn(int signalNumber, const siginfo_t* info) const {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      if (kFatalSignals[i] != signalNumber) continue;
      if (installed_[i]) sigaction(signalNumber, &previous_[i], nullptr);
      if (fault(signalNumber) && info != nullptr && info->si_code > 0) return;
      raise(signalNumber);
      return;
    }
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

  std::array<struct sigaction, kFatalSignals.size()> previous_{};
  std::array<bool, kFatalSignals.size()> installed_{};
};

}  // namespace quirk
