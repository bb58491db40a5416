#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace quirk {

// A file descriptor, closed with it.
class Fd final {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Every byte, through interrupted and short writes; false when a write fails (errno
// says why) or writes nothing.
bool writeAll(int fd, std::string_view bytes);

enum class ReadEnd { whole, tooLarge, failed };

// The open file to its end, appended to bytes. More than limit bytes is tooLarge, which
// a file that grew since its size was looked at can be too; failed leaves errno set.
ReadEnd readUpTo(int fd, std::size_t limit, std::string& bytes);

}  // namespace quirk
