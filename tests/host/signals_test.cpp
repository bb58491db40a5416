// The fatal-signal chain, each case in a child process of its own: the chain changes
// process-wide state, and the cases end their process by the signal.
#include "frontend/host/signals.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

namespace quirk {
namespace {

// What the handlers in a child wrote, to the parent through a pipe.
volatile sig_atomic_t gReport = -1;
FatalSignalChain gFirst;
FatalSignalChain gSecond;

void report(char what) {
  const ssize_t ignored = ::write(gReport, &what, 1);
  static_cast<void>(ignored);
}
void onFirst(int signalNumber, siginfo_t* info, void*) {
  report('A');
  gFirst.passOn(signalNumber, info);
}
void onSecond(int signalNumber, siginfo_t* info, void*) {
  report('B');
  gSecond.passOn(signalNumber, info);
}
void onForeign(int) {
  report('X');
  ::_exit(7);
}

struct Ending {
  std::string reported;
  int signal = 0;       // the signal that ended the child, or 0
  int exitStatus = -1;  // its exit status when it exited
};

// Runs the body in a child with the signal at its default action first (whatever a
// sanitizer or the test runner put there), then raises the signal, or faults for real.
Ending inChild(int signalNumber, const std::function<void()>& body, bool realFault = false) {
  int pipeFds[2] = {-1, -1};
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    gReport = pipeFds[1];
    ::signal(signalNumber, SIG_DFL);
    body();
    if (realFault) {
      // A page that may not be touched: the processor's own fault, past any sanitizer's check.
      void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    } else {
      ::raise(signalNumber);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  Ending ending;
  char buffer[64];
  ssize_t got = 0;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) ending.reported.append(buffer, got);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  if (WIFEXITED(status)) ending.exitStatus = WEXITSTATUS(status);
  return ending;
}

std::string nameOf(int signalNumber) {
  if (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX)
    return "SIGRTMIN+" + std::to_string(signalNumber - SIGRTMIN);
  const char* name = sigabbrev_np(signalNumber);
  return name != nullptr ? std::string("SIG") + name : std::to_string(signalNumber);
}

TEST(FatalSignals, AreEveryCatchableOneWhoseDefaultEndsTheProcessButThePowerOffThree) {
  const std::vector<int> fatal = fatalSignals();
  for (const int signalNumber : {SIGSEGV, SIGABRT, SIGQUIT, SIGUSR1, SIGPIPE, SIGXFSZ, SIGSTKFLT, SIGPWR, SIGIO, SIGSYS,
                                 SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
    EXPECT_NE(std::find(fatal.begin(), fatal.end(), signalNumber), fatal.end()) << nameOf(signalNumber);
  }
  // Power-off, stop and continue, the ones ignored by default, and the uncatchable.
  for (const int signalNumber :
       {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGWINCH, SIGURG, SIGKILL, SIGSTOP}) {
    EXPECT_EQ(std::find(fatal.begin(), fatal.end(), signalNumber), fatal.end()) << nameOf(signalNumber);
  }
  EXPECT_EQ(fatal.size(), 19u + static_cast<std::size_t>(SIGRTMAX - SIGRTMIN + 1));
}

// Installed, every fatal signal runs the handler, and then the process ends by it as it
// would have without us.
TEST(FatalSignalChain, RunsItsHandlerThenEndsTheProcessByEverySignal) {
  for (const int signalNumber : fatalSignals()) {
    const Ending ending = inChild(signalNumber, [] { gFirst.install(onFirst); });
    EXPECT_EQ(ending.reported, "A") << nameOf(signalNumber);
    EXPECT_EQ(ending.signal, signalNumber) << nameOf(signalNumber);
  }
}

struct ChainCase {
  const char* name;
  int signalNumber;
  std::function<void()> body;
  std::string reported;
  int endingSignal;  // 0: exits with exitStatus
  int exitStatus;
  bool realFault = false;
};

TEST(FatalSignalChain, PassesOnRestoresAndLeavesOthersAlone) {
  const ChainCase cases[] = {
      {"aLaterLinkPassesOnToTheEarlierOne", SIGUSR1,
       [] {
         gFirst.install(onFirst);
         gSecond.install(onSecond);
       },
       "BA", SIGUSR1, -1},
      {"aFaultComesAgainToTheEarlierAction", SIGSEGV, [] { gFirst.install(onFirst); }, "A", SIGSEGV, -1, true},
      {"uninstalledTheDefaultIsBack", SIGRTMAX,
       [] {
         gFirst.install(onFirst);
         gFirst.uninstall();
       },
       "", SIGRTMAX, -1},
      {"aHandlerInstalledAfterOursIsKeptOnTheWayOut", SIGUSR2,
       [] {
         gFirst.install(onFirst);
         ::signal(SIGUSR2, onForeign);
         gFirst.uninstall();
       },
       "X", 0, 7},
      {"anIgnoredSignalStaysIgnored", SIGPWR,
       [] {
         ::signal(SIGPWR, SIG_IGN);
         gFirst.install(onFirst);
       },
       "", 0, 0},
      {"anotherHandlerOfAPlainSignalIsLeftAlone", SIGALRM,
       [] {
         ::signal(SIGALRM, onForeign);
         gFirst.install(onFirst);
       },
       "X", 0, 7},
      {"anAbortGoesOverAnotherHandlerAndBackToIt", SIGABRT,
       [] {
         ::signal(SIGABRT, onForeign);
         gFirst.install(onFirst);
       },
       "AX", 0, 7},
  };
  for (const ChainCase& c : cases) {
    const Ending ending = inChild(c.signalNumber, c.body, c.realFault);
    EXPECT_EQ(ending.reported, c.reported) << c.name;
    EXPECT_EQ(ending.signal, c.endingSignal) << c.name;
    if (c.endingSignal == 0) {
      EXPECT_EQ(ending.exitStatus, c.exitStatus) << c.name;
    }
  }
}

}  // namespace
}  // namespace quirk
