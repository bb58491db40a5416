#include "tests/support/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "app/programs.h"
#include "common/runtime.h"
#include "frontend/files/dump.h"
#include "frontend/headless/headless.h"
#include "frontend/host/cp437.h"
#include "machine/errors.h"
#include "machine/machine.h"

namespace quirk::test {

TempDisk::TempDisk() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quirk-disk-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDisk::~TempDisk() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDisk::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

std::optional<std::string> TempDisk::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> RunResult::events() const {
  std::vector<std::string> out;
  for (const std::string& line : trace) {
    const std::size_t space = line.find(' ');
    out.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return out;
}

std::vector<std::string> RunResult::eventsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& event : events()) {
    if (event.rfind(prefix, 0) == 0) out.push_back(event);
  }
  return out;
}

std::string RunResult::row(int row) const { return textRows(screen)[static_cast<std::size_t>(row - 1)]; }

namespace {

std::filesystem::path tracePathFor(const TempDisk& disk) {
  return disk.path().parent_path() / (disk.path().filename().string() + ".trace");
}

void collect(Machine& machine, const std::filesystem::path& tracePath, RunResult& result) {
  result.screen = machine.screen();
  result.tones = machine.toneLog();
  result.dump = screenDump(machine.screen());
  for (int offset = 0; offset < 256; ++offset) result.bios[offset] = machine.bios().peek(offset);
  std::ifstream in(tracePath);
  for (std::string line; std::getline(in, line);) result.trace.push_back(line);
}

}  // namespace

RunResult runProgram(const TempDisk& disk, const std::string& keys,
                     const std::function<void(Runtime&, const Screen&)>& program, Adapter adapter, bool diskPrograms) {
  const std::filesystem::path tracePath = tracePathFor(disk);
  MachineConfig config;
  config.disk = disk.path();
  config.adapter = adapter;
  config.keys = KeyScript::parse(keys);
  config.tracePath = tracePath.string();
  HeadlessFrontEnd frontEnd;
  RunResult result;
  {
    Machine machine(config, frontEnd);
    if (diskPrograms) installPrograms(machine);
    machine.install("TEST", [&program](Machine& m, const std::optional<ChainData>& block) {
      Runtime rt(m, "TEST", block);
      program(rt, m.screen());
    });
    try {
      machine.runProgram("TEST");
    } catch (const PowerOff&) {
    }
    machine.powerOff();
    collect(machine, tracePath, result);
  }
  std::filesystem::remove(tracePath);
  return result;
}

RunResult runProgram(const TempDisk& disk, const std::string& keys, const std::function<void(Runtime&)>& program,
                     Adapter adapter, bool diskPrograms) {
  return runProgram(
      disk, keys, [&program](Runtime& rt, const Screen&) { program(rt); }, adapter, diskPrograms);
}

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
    Machine machine(config, frontEnd);
    std::optional<std::string> command;
    if (!options.command.empty()) command = options.command;
    runToPowerOff(machine, command, options.exitWhenDone);
    collect(machine, tracePath, result);
  }
  std::filesystem::remove(tracePath);
  return result;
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
      colors += kHex[screen.cell(row, column).fg & 15];
      colors += kHex[screen.cell(row, column).bg & 15];
    }
    rows.push_back(colors);
  }
  return rows;
}

}  // namespace quirk::test
