#pragma once

#include <csignal>

#include "machine/frontend.h"

namespace quirk {

// No output but the files the machine writes at power-off; the virtual clock.
class HeadlessFrontEnd final : public FrontEnd {
 public:
  enum class Signals {
    untouched,  // a machine inside another program, such as a test
    powerOff,   // a run of its own: see below
  };

  // With Signals::powerOff, SIGINT, SIGTERM and SIGHUP power the machine off at its next
  // poll, as closing a window does, so the trace ends with poweroff and every output is
  // written; a second one ends the process at once. All is put back on destruction.
  explicit HeadlessFrontEnd(Signals signals = Signals::untouched);
  ~HeadlessFrontEnd() override;
  HeadlessFrontEnd(const HeadlessFrontEnd&) = delete;
  HeadlessFrontEnd& operator=(const HeadlessFrontEnd&) = delete;

  bool realTime() const override { return false; }
  void present(const Screen&) override {}
  // Never waits: passes on a power-off that a signal asked for.
  void waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) override;

 private:
  static constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

  bool catching_ = false;
  struct sigaction saved_[sizeof kCaught / sizeof kCaught[0]] = {};
};

}  // namespace quirk
