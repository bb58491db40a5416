#pragma once

#include <string>
#include <string_view>

namespace quirk {

// The event log of --trace: one line an event, the clock in ticks first. Lines are
// kept in memory and written in large pieces (a write a line doubled the time of a
// long run): when the buffer fills, on flush(), and on finish() or destruction.
class Trace final {
 public:
  // No file: the trace is off. Throws std::runtime_error when the file cannot be made.
  explicit Trace(const std::string& path = "");
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool enabled() const { return fd_ >= 0; }
  void event(double ticks, std::string_view text);
  // Writes out what is held. A failed write is kept for finish() to report; the lines
  // after it are dropped.
  void flush();
  // Flushes and closes the file; throws std::runtime_error saying what failed, if any
  // write did. The trace is off afterwards.
  void finish();

 private:
  std::string path_;
  int fd_ = -1;
  std::string buffer_;
  std::string error_;
};

// Outside text as a trace value: CR, LF, double quote and backslash as \r, \n, \" and
// \\, every other control byte (0 to 31, 127) as \xNN, so that whatever it holds the
// event stays one line and a trace shown in a terminal cannot act on it.
std::string traceValue(std::string_view text);

}  // namespace quirk
