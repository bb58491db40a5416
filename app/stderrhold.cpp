#include "app/stderrhold.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/host/signals.h"

namespace quirk {
namespace {

// What the fatal-signal handler needs: plain descriptors.
struct Held {
  volatile sig_atomic_t saved = -1;  // the real stderr
  volatile sig_atomic_t file = -1;   // what was written meanwhile
};
Held gHeld;
FatalSignalChain gChain;

// Async-signal-safe. Puts the real stderr back and copies the held text to it.
void giveBack() {
  const int saved = gHeld.saved;
  const int file = gHeld.file;
  if (saved < 0 || file < 0) return;
  gHeld.saved = -1;
  gHeld.file = -1;
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  char buffer[4096];
  ssize_t got = 0;
  ::lseek(file, 0, SEEK_SET);
  while ((got = ::read(file, buffer, sizeof buffer)) > 0) {
    const char* at = buffer;
    while (got > 0) {
      const ssize_t written = ::write(STDERR_FILENO, at, static_cast<std::size_t>(got));
      if (written <= 0) break;
      at += written;
      got -= written;
    }
    if (got > 0) break;
  }
  ::close(file);
}

void onFatal(int signalNumber, siginfo_t* info, void*) {
  giveBack();
  gChain.passOn(signalNumber, info);
}

// A file with no name: in memory where memfd is there, else an unlinked temporary file.
int anonymousFile() {
  const int memory = ::memfd_create("quirk-stderr", MFD_CLOEXEC);
  if (memory >= 0) return memory;
  const char* folder = std::getenv("TMPDIR");
  return ::open(folder != nullptr && *folder != '\0' ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

StderrHold::StderrHold() {
  if (gHeld.file >= 0) return;
  std::fflush(stderr);
  const int file = anonymousFile();
  if (file < 0) return;
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved < 0 || ::dup2(file, STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    ::close(file);
    return;
  }
  gHeld.saved = saved;
  gHeld.file = file;
  gChain.install(onFatal);
  holding_ = true;
}

StderrHold::~StderrHold() {
  if (!holding_) return;
  gChain.uninstall();
  std::fflush(stderr);
  giveBack();
}

}  // namespace quirk
