#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "common/sharedblock.h"
#include "machine/bios.h"
#include "machine/screen.h"
#include "machine/tonelog.h"
#include "tests/support/printers.h"
#include "tests/support/setupdat.h"
#include "tests/support/tempdisk.h"

namespace quirk {

class Machine;
class Runtime;

inline void PrintTo(const Settings& s, std::ostream* out) {
  *out << "Settings{monitor=" << s.monitor << " sound=" << s.sound << " highlightColor=" << s.highlightColor
       << " driveSpec=\"" << s.driveSpec << "\" extraFlag=" << s.extraFlag << " mouse=" << s.mouse
       << " metric=" << s.metric << "}";
}

inline void PrintTo(const SharedBlock& block, std::ostream* out) { *out << "SharedBlock{" << block.describe() << "}"; }

}  // namespace quirk

namespace quirk::test {

// What a headless run left behind at power-off.
struct RunResult {
  Screen screen;
  std::vector<std::string> trace;  // the trace lines, clock included
  ToneLog tones;
  std::string dump;                      // as --screen-dump writes it
  std::array<std::uint8_t, 256> bios{};  // the BIOS data bytes at power-off

  // The trace without the clock column.
  std::vector<std::string> events() const;
  // Trace events that start with the prefix, without the clock column.
  std::vector<std::string> eventsStartingWith(const std::string& prefix) const;
  // Row 1..25 of a text screen as UTF-8.
  std::string row(int row) const;
};

// Puts programs into the machine beside the test's own.
using Installer = std::function<void(Machine&)>;

// Runs one program of the test's own on a headless machine, with the key script, until
// it ends or the script runs out. The program gets a Runtime like any other, and may
// look at the machine's screen as it draws; it can chain to what the installer puts in.
RunResult runProgram(const TempDisk& disk, const std::string& keys, const std::function<void(Runtime&)>& program,
                     Adapter adapter = Adapter::ega, const Installer& install = {});
RunResult runProgram(const TempDisk& disk, const std::string& keys,
                     const std::function<void(Runtime&, const Screen&)>& program, Adapter adapter = Adapter::ega,
                     const Installer& install = {});

// The run's results, taken from the machine at power-off and the trace it wrote.
RunResult collect(const Machine& machine, const std::filesystem::path& tracePath);

// Where a run on the disk writes its trace: beside the disk, so no program sees it.
std::filesystem::path tracePathFor(const TempDisk& disk);

// The characters of a text screen as 25 UTF-8 rows, and its colours as 25 rows of
// 80 hex digits (foreground then background for each cell).
std::vector<std::string> textRows(const Screen& screen);
std::vector<std::string> colorRows(const Screen& screen);

}  // namespace quirk::test
