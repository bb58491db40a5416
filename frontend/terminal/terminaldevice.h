#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "frontend/terminal/layout.h"
#include "frontend/terminal/terminfo.h"

namespace quirk {

// What the signal handlers noted since the last look.
struct TerminalEvents {
  bool interrupted = false;  // Ctrl-C, SIGTERM, SIGHUP: power off
  bool resized = false;      // SIGWINCH
  bool continued = false;    // SIGCONT: back from Ctrl-Z or from someone else's stop
};

// The terminal on two descriptors, taken over for the machine: no echo, no line editing,
// the alternate screen. It comes back as it was on destruction or restore(), and, through
// the signal handlers, on Ctrl-C, SIGTERM, SIGHUP, Ctrl-Z and every fatal signal. Ctrl-Z
// stops the process from its handler, with the terminal given back; reenter() takes the
// terminal over again after any stop. One at a time.
class TerminalDevice {
 public:
  using Clock = std::chrono::steady_clock;

  // `leaveExtra` is sent before leaving the alternate screen (e.g. deleting kitty images).
  // Throws std::runtime_error when the descriptors are not a terminal, or when terminfo
  // says the terminal (named `term` in the message) cannot move its cursor.
  TerminalDevice(int inFd, int outFd, const TerminfoEntry& terminfo, const std::string& term,
                 const std::string& leaveExtra);
  ~TerminalDevice();
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // Gives the terminal back as it was; idempotent.
  void restore();
  bool active() const { return active_; }
  // False once the terminal has gone away (hang-up, EIO).
  bool alive() const { return alive_; }

  TerminalSize size() const;
  void write(std::string_view bytes);

  // Blocks until input, a signal, the time, or `alsoWatch` (when not -1) can be read;
  // appends what was read from the terminal.
  void wait(Clock::time_point until, std::string& input, int alsoWatch = -1);
  TerminalEvents takeEvents();

  // Takes the terminal over again after a stop and a continue.
  void reenter();

 private:
  void enterModes();

  int inFd_ = -1;
  int outFd_ = -1;
  int wakeRead_ = -1;
  std::string enterBytes_;
  std::string leaveBytes_;
  bool active_ = false;
  bool alive_ = true;
};

}  // namespace quirk
