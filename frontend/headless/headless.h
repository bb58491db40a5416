#pragma once

#include "machine/frontend.h"

namespace quirk {

// No output but the files the machine writes at power-off; the virtual clock.
class HeadlessFrontEnd final : public FrontEnd {
 public:
  bool realTime() const override { return false; }
  void present(const Screen&) override {}
  void waitForInput(std::chrono::steady_clock::time_point, InputSink&) override {}
};

}  // namespace quirk
