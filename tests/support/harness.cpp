/*
 * Runs a test's own function as a program on a headless machine and gathers what it leaves behind.
 * The key script and disk go into the machine's configuration, the function is installed as TEST,
 * and the run ends when it returns or PowerOff is thrown. The screen, tones and BIOS bytes are
 * then copied out of the machine and the trace is read back from its file, so the result outlives
 * both.
 */
#include "tests/support/harness.h"

#include <fstream>

#include "common/runtime.h"
#include "frontend/files/dump.h"
#include "frontend/headless/headless.h"
#include "frontend/host/cp437.h"
#include "frontend/host/utf8.h"
#include "machine/errors.h"
#include "machine/machine.h"

namespace quirk::test {

std::vector<std::string> RunResult::events() const {
  std::vector<std::string> out;
  for (const std::string& line : trace) {
    // The clock column ends at the first space, so "120 key x" becomes "key x"; a line with no
    // space is kept whole.
    const std::size_t space = line.find(' ');
    out.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return out;
}

std::vector<std::string> RunResult::eventsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& event : events()) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; an empty prefix keeps every event.
    if (event.rfind(prefix, 0) == 0) out.push_back(event);
  }
  return out;
}

// Rows count from 1, so row 25 reads index 24; the caller must stay within 1 to kRows.
std::string RunResult::row(int row) const { return textRows(screen)[static_cast<std::size_t>(row - 1)]; }

std::filesystem::path tracePathFor(const TempDisk& disk) {
  return disk.path().parent_path() / (disk.path().filename().string() + ".trace");
}

RunResult collect(const Machine& machine, const std::filesystem::path& tracePath) {
  RunResult result;
  result.screen = machine.screen();
  result.tones = machine.toneLog();
  result.dump = screenDump(machine.screen());
  for (int offset = 0; offset < 256; ++offset) result.bios[offset] = machine.bios().peek(offset);
  std::ifstream in(tracePath);
  for (std::string line; std::getline(in, line);) result.trace.push_back(line);
  return result;
}

RunResult runProgram(const TempDisk& disk, const std::string& keys,
                     const std::function<void(Runtime&, const Screen&)>& program, Adapter adapter,
                     const Installer& install) {
  const std::filesystem::path tracePath = tracePathFor(disk);
  MachineConfig config;
  config.disk = disk.path();
  config.adapter = adapter;
  config.keys = KeyScript::parse(keys);
  config.tracePath = tracePath.string();
  HeadlessFrontEnd frontEnd;
  RunResult result;
  {
    // The inner scope destroys the machine before its trace file is removed.
    Machine machine(config, frontEnd);
    if (install) install(machine);
    machine.install("TEST", [&program](Machine& m, const std::optional<ChainData>& block) {
      Runtime rt(m, block);
      program(rt, m.screen());
    });
    // PowerOff is a normal end of the run, so it is swallowed; other exceptions go on to the test.
    try {
      machine.runProgram("TEST");
    } catch (const PowerOff&) {
    }
    // A program that simply returned has not powered off by exception, so both endings meet here
    // before the results are collected.
    machine.powerOff();
    result = collect(machine, tracePath);
  }
  std::filesystem::remove(tracePath);
  return result;
}

RunResult runProgram(const TempDisk& disk, const std::string& keys, const std::function<void(Runtime&)>& program,
                     Adapter adapter, const Installer& install) {
  return runProgram(
      disk, keys, [&program](Runtime& rt, const Screen&) { program(rt); }, adapter, install);
}

std::vector<std::string> textRows(const Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) appendUtf8(text, cp437ToUnicode(screen.cell(row, column).ch));
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> colorRows(const Screen& screen) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) {
    std::string colors;
    for (int column = 1; column <= kColumns; ++column) {
      // Two digits a cell: foreground 14 on background 1 gives "e1". The mask keeps the index
      // inside kHex.
      colors += kHex[screen.cell(row, column).fg & 15];
      colors += kHex[screen.cell(row, column).bg & 15];
    }
    rows.push_back(colors);
  }
  return rows;
}

}  // namespace quirk::test
