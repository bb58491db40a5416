#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quirk {

// The event log of --trace: one line an event, the clock in ticks first.
class Trace {
 public:
  // No file: the trace is off. Throws std::runtime_error when the file cannot be made.
  explicit Trace(const std::string& path = "");
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool enabled() const { return file_ != nullptr; }
  void event(double ticks, std::string_view text);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace quirk
