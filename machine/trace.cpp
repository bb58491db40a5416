/*
 * Collects event lines in a buffer and writes them to a file descriptor in large pieces. The
 * descriptor doubles as the on switch: while it is negative, events, flushes and finish do
 * nothing. The first write error is kept and stops later writes, until finish throws it.
 */
#include "machine/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "machine/text.h"

namespace quirk {

namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;

// The clock as "%.2f" writes it. Whole ticks and hundredths, all a headless run has,
// skip printf, which took a fifth of a long run's time.
void appendClock(std::string& out, double ticks) {
  const double hundredths = ticks * 100;
  // Minus zero passes the >= 0 test, yet printf writes it as "-0.00", hence the sign check.
  if (hundredths == std::floor(hundredths) && hundredths >= 0 && hundredths < 1e15 && !std::signbit(ticks)) {
    auto rest = static_cast<unsigned long long>(hundredths);
    char digits[24];
    char* start = digits + sizeof digits;
    // Digits are built from the right, at least three of them: 0.25 ticks is 25 hundredths, giving
    // 5, 2, the point, then 0.
    for (int place = 0; place < 3 || rest != 0; ++place, rest /= 10) {
      if (place == 2) *--start = '.';
      *--start = static_cast<char>('0' + rest % 10);
    }
    out.append(start, digits + sizeof digits);
    return;
  }
  char clock[40];
  const int length = std::snprintf(clock, sizeof clock, "%.2f", ticks);
  // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
  // failure.
  out.append(clock, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof clock) - 1)));
}

}  // namespace

Trace::Trace(const std::string& path) : path_(path) {
  if (path.empty()) return;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw std::runtime_error("cannot write the trace file " + path + ": " + std::strerror(errno));
  // The spare bytes let the line that crosses the flush limit usually fit without a reallocation.
  buffer_.reserve(kFlushBytes + 256);
}

// An error met here goes unreported, so call finish first to learn of one.
Trace::~Trace() {
  flush();
  if (fd_ >= 0) ::close(fd_);
}

void Trace::event(double ticks, std::string_view text) {
  if (fd_ < 0) return;
  appendClock(buffer_, ticks);
  buffer_ += ' ';
  buffer_.append(text);
  buffer_ += '\n';
  if (buffer_.size() >= kFlushBytes) flush();
}

void Trace::flush() {
  if (fd_ < 0 || buffer_.empty()) return;
  std::size_t done = 0;
  while (error_.empty() && done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, or the loop could spin without progress.
    if (n <= 0) {
      error_ = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Cleared even after an error, so a failed trace does not grow in memory.
  buffer_.clear();
}

void Trace::finish() {
  if (fd_ < 0) return;
  flush();
  if (::close(fd_) != 0 && error_.empty()) error_ = std::strerror(errno);
  // Reset before the throw, so that the destructor does not close the descriptor again.
  fd_ = -1;
  if (!error_.empty()) throw std::runtime_error("cannot write the trace file " + path_ + ": " + error_);
}

std::string traceValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '"':
        out += "\\\"";
        break;
      // Doubled so that a backslash followed by n in the text stays distinct from an escaped line
      // feed.
      case '\\':
        out += "\\\\";
        break;
      default:
        if (isControlByte(c)) {
          appendHexEscape(out, c);
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace quirk
