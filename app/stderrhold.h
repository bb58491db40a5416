#pragma once

namespace quirk {

// While the terminal shows the machine, whatever the process writes to stderr (our own
// notes, a library's complaints) would land in the middle of the screen and scroll it.
// This keeps it in a file instead and writes it out once the terminal is given back.
class StderrHold {
 public:
  StderrHold();
  ~StderrHold();  // gives stderr back and writes out what was held
  StderrHold(const StderrHold&) = delete;
  StderrHold& operator=(const StderrHold&) = delete;

 private:
  int saved_ = -1;
  int held_ = -1;
};

}  // namespace quirk
