#include "app/stderrhold.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace quirk {

StderrHold::StderrHold() {
  std::fflush(stderr);
  held_ = ::memfd_create("quirk-stderr", MFD_CLOEXEC);
  if (held_ < 0) return;
  saved_ = ::dup(STDERR_FILENO);
  if (saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    ::close(held_);
    saved_ = held_ = -1;
  }
}

StderrHold::~StderrHold() {
  if (held_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  char buffer[4096];
  ssize_t n = 0;
  ::lseek(held_, 0, SEEK_SET);
  while ((n = ::read(held_, buffer, sizeof buffer)) > 0) {
    if (::write(STDERR_FILENO, buffer, static_cast<std::size_t>(n)) < 0) break;
  }
  ::close(held_);
}

}  // namespace quirk
