#pragma once

#include <chrono>

#include "machine/keyboard.h"
#include "machine/screen.h"

namespace quirk {

// Where a front end delivers what the user does.
class InputSink {
 public:
  virtual void keyPressed(const KeyPress& key) = 0;
  // The user closed the window, pressed Ctrl-C, or the terminal went away.
  virtual void powerOffRequested() = 0;

 protected:
  ~InputSink() = default;
};

// Shows the machine on the host and brings the host's keys to it.
//
// Call order: present() at least once before the first waitForInput(); then both any
// number of times, from the machine's one thread; shutdown() once, last. Programs draw
// into the Screen; the machine calls present() whenever the program waits (for a key,
// a tone, a tick), so drawing never blocks on the host.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Real time (terminal, window) or the virtual clock (headless).
  virtual bool realTime() const = 0;
  // Makes the host show the screen. Cheap when the screen's version is unchanged.
  virtual void present(const Screen& screen) = 0;
  // Hands pending host input to the sink, waiting for some no later than the deadline;
  // a deadline already past only looks. Never spins.
  virtual void waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) = 0;
  // The machine is off: the host's terminal or window goes back to how it was.
  virtual void shutdown() {}
};

// The PC speaker on the host. start() and stop() bracket one tone; the machine keeps
// the time.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void start(int frequencyHz) = 0;
  virtual void stop() = 0;
};

}  // namespace quirk
