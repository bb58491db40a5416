#pragma once

#include <memory>
#include <string>

#include "tests/desktop/childprocess.h"
#include "tests/support/tempdisk.h"

namespace quirk::test {

// A virtual X server of the test's own, on a display number nobody else holds, with a
// screen of 1280x1024 at 24 bits, or another size. It does not always come up at the first try here, so the
// start is tried a few times; started() says whether one did.
class Xvfb {
 public:
  explicit Xvfb(const std::string& screen = "1280x1024x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool started() const { return server_ != nullptr; }
  const std::string& display() const { return display_; }  // ":N"
  // Ends the server now, as a desktop session that goes away does.
  void kill(int signalNumber) const { server_->sendSignal(signalNumber); }
  // What went wrong in the tries when none started.
  const std::string& failure() const { return failure_; }

 private:
  bool tryStart(int displayNumber, const std::string& screen);

  TempDisk logs_;
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
  std::string failure_;
};

}  // namespace quirk::test
