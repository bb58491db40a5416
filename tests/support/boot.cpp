/*
 * Runs a headless machine for a test: the options become its configuration, it runs to power-off,
 * and the result is collected from the machine and its trace file. The shorter entry point fills
 * in three options and leaves the rest at their defaults.
 */
#include "tests/support/boot.h"

#include "app/programs.h"
#include "frontend/headless/headless.h"
#include "machine/machine.h"

namespace quirk::test {

void installDiskPrograms(Machine& machine) { installPrograms(machine); }

RunResult runHeadless(const TempDisk& disk, const RunOptions& options) {
  const std::filesystem::path tracePath = tracePathFor(disk);
  MachineConfig config;
  config.disk = disk.path();
  config.adapter = options.adapter;
  config.biosBytes = options.biosBytes;
  config.clockSeconds = options.clockSeconds;
  config.keys = KeyScript::parse(options.keys);
  config.tracePath = tracePath.string();

  HeadlessFrontEnd frontEnd;
  RunResult result;
  {
    // The machine is destroyed at the end of this block, before its trace file is removed; the
    // front end, declared outside, outlives it.
    Machine machine(config, frontEnd);
    // An empty command is handed on as no command, not as an empty string.
    std::optional<std::string> command;
    if (!options.command.empty()) command = options.command;
    runToPowerOff(machine, command, options.exitWhenDone);
    result = collect(machine, tracePath);
  }
  std::filesystem::remove(tracePath);
  return result;
}

RunResult boot(const TempDisk& disk, const std::string& command, const std::string& keys, bool exitWhenDone) {
  RunOptions options;
  options.command = command;
  options.keys = keys;
  options.exitWhenDone = exitWhenDone;
  return runHeadless(disk, options);
}

}  // namespace quirk::test
