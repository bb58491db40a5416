/*
 * Moves bytes through POSIX descriptors, retrying calls that a signal interrupts.
 */
#include "machine/fileio.h"

#include <unistd.h>

#include <cerrno>

namespace quirk {

// A moved-from Fd holds -1, so only the last holder closes the descriptor.
Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ReadEnd readUpTo(int fd, std::size_t limit, std::string& bytes) {
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadEnd::failed;
    if (n == 0) return ReadEnd::whole;
    bytes.append(chunk, static_cast<std::size_t>(n));
    // Tested after the append: bytes, including what it held on entry, can overshoot limit by up
    // to one chunk.
    if (bytes.size() > limit) return ReadEnd::tooLarge;
  }
}

}  // namespace quirk
