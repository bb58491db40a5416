#pragma once

#include <vector>

#include "machine/frontend.h"

namespace quirk::test {

// Keeps what a front end hands the machine, for a test to compare.
class RecordingSink final : public InputSink {
 public:
  void keyPressed(const KeyPress& key) override { keys.push_back(key); }
  void powerOffRequested() override { ++powerOffs; }

  std::vector<KeyPress> keys;
  int powerOffs = 0;
};

}  // namespace quirk::test
