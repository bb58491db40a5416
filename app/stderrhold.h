#pragma once

namespace quirk {

// While the terminal shows the machine, whatever the process writes to stderr (our own
// notes, a library's complaints) would land in the middle of the screen and scroll it.
// This keeps it in a file instead and writes it out once the terminal is given back,
// however the process ends: on destruction, or from a fatal signal's handler (after the
// terminal's, which comes later in the chain and so runs first). One at a time.
class StderrHold {
 public:
  StderrHold();
  ~StderrHold();  // gives stderr back and writes out what was held
  StderrHold(const StderrHold&) = delete;
  StderrHold& operator=(const StderrHold&) = delete;

 private:
  bool holding_ = false;
};

}  // namespace quirk
