#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/harness.h"

namespace quirk::test {

struct RunOptions {
  std::string command;  // typed at the prompt first, e.g. "PICKER7", "SETUP", "GO"
  std::string keys;     // a key script
  Adapter adapter = Adapter::ega;
  std::vector<std::pair<int, int>> biosBytes;
  std::optional<double> clockSeconds;
  bool exitWhenDone = true;  // power off when the command ends (quirk --exit)
};

// Boots a headless machine with the virtual clock on the disk, with every program and
// command of the disk, and runs it to power-off.
RunResult runHeadless(const TempDisk& disk, const RunOptions& options);

// The same with the command, the key script and whether to power off when the command
// ends; the rest as RunOptions has it.
RunResult boot(const TempDisk& disk, const std::string& command, const std::string& keys, bool exitWhenDone = true);

// Puts the disk's programs (PICKER7, setup and the activities) into the machine.
void installDiskPrograms(Machine& machine);

}  // namespace quirk::test
