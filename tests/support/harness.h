#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/bios.h"
#include "machine/screen.h"
#include "machine/tonelog.h"
#include "tests/support/printers.h"

namespace quirk {
class Runtime;
}

namespace quirk::test {

// A fresh, empty disk folder that is removed again with the object.
class TempDisk {
 public:
  TempDisk();
  ~TempDisk();
  TempDisk(const TempDisk&) = delete;
  TempDisk& operator=(const TempDisk&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RunOptions {
  std::string command;  // typed at the prompt first, e.g. "PICKER7", "SETUP", "GO"
  std::string keys;     // a key script
  Adapter adapter = Adapter::ega;
  std::vector<std::pair<int, int>> biosBytes;
  std::optional<double> clockSeconds;
  bool exitWhenDone = true;  // power off when the command ends (quirk --exit)
};

// What a headless run left behind at power-off.
struct RunResult {
  Screen screen;
  std::vector<std::string> trace;  // the trace lines, clock included
  ToneLog tones;
  std::string dump;
  std::array<std::uint8_t, 256> bios{};  // the BIOS data bytes at power-off  // as --screen-dump writes it

  // The trace without the clock column.
  std::vector<std::string> events() const;
  // Trace events that start with the prefix, without the clock column.
  std::vector<std::string> eventsStartingWith(const std::string& prefix) const;
  // Row 1..25 of a text screen as UTF-8.
  std::string row(int row) const;
};

// Runs one program of the test's own on a headless machine, with the key script, until
// it ends or the script runs out. The program gets a Runtime like any other, and may
// look at the machine's screen as it draws. With diskPrograms it can chain to PICKER7,
// setup and the activities.
RunResult runProgram(const TempDisk& disk, const std::string& keys, const std::function<void(Runtime&)>& program,
                     Adapter adapter = Adapter::ega, bool diskPrograms = false);
RunResult runProgram(const TempDisk& disk, const std::string& keys,
                     const std::function<void(Runtime&, const Screen&)>& program, Adapter adapter = Adapter::ega,
                     bool diskPrograms = false);

// Boots a headless machine with the virtual clock on the disk and runs it to power-off.
RunResult runHeadless(const TempDisk& disk, const RunOptions& options);

// The characters of a text screen as 25 UTF-8 rows, and its colours as 25 rows of
// 80 hex digits (foreground then background for each cell).
std::vector<std::string> textRows(const Screen& screen);
std::vector<std::string> colorRows(const Screen& screen);

}  // namespace quirk::test
