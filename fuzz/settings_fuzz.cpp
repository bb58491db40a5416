// The settings reader, with whatever bytes setup.dat holds: nothing goes wrong in
// memory, and whatever setup could hold (values read from a file, or any values at
// all) is written in the file's own form and reads back as the same values.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/runtime.h"
#include "common/settings.h"
#include "frontend/headless/headless.h"
#include "fuzz/support.h"
#include "machine/machine.h"

namespace quirk::fuzz {
namespace {

MachineConfig on(const ScratchFolder& folder) {
  MachineConfig config;
  config.disk = folder.path();
  return config;
}

struct Disk {
  ScratchFolder folder;
  HeadlessFrontEnd frontEnd;
  Machine machine{on(folder), frontEnd};
};

Disk& disk() {
  static Disk shared;
  return shared;
}

void run(const std::function<void(Runtime&)>& body) {
  disk().machine.install("FUZZ", [&body](Machine& m, const std::optional<ChainData>& block) {
    Runtime rt(m, block);
    body(rt);
  });
  disk().machine.runProgram("FUZZ");
}

// The values setup.dat holds, or nothing when it does not open or read.
std::optional<Settings> readFile() {
  std::optional<Settings> read;
  run([&read](Runtime& rt) {
    if (!openSettings(rt, "setup.dat")) return;
    Settings settings;
    try {
      readSettings(rt, settings);
      read = settings;
    } catch (const FatalError&) {
    }
  });
  return read;
}

// Setup's write: true when written, false when refused with the fatal report.
bool writeFile(const Settings& settings) {
  bool written = false;
  run([&](Runtime& rt) {
    try {
      writeSettings(rt, "SETUP.dat", settings);
      written = true;
    } catch (const FatalError&) {
    }
  });
  return written;
}

bool fileCanHold(const std::string& drive) { return drive.find_first_of("\"\r\n") == std::string::npos; }

// Written, it reads back as itself, and writing that again gives the same bytes.
void checkRoundTrip(const Settings& settings) {
  const std::string before = disk().folder.read("setup.dat");
  const bool written = writeFile(settings);
  FUZZ_CHECK(written == fileCanHold(settings.driveSpec));
  if (!written) {
    FUZZ_CHECK(disk().folder.read("setup.dat") == before);
    return;
  }
  const std::string bytes = disk().folder.read("setup.dat");
  const std::optional<Settings> back = readFile();
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(*back == settings);
  FUZZ_CHECK(writeFile(*back));
  FUZZ_CHECK(disk().folder.read("setup.dat") == bytes);
}

float singleAt(const std::uint8_t* data, std::size_t at) {
  float value = 0;
  std::memcpy(&value, data + at, sizeof value);
  return value;
}

}  // namespace
}  // namespace quirk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quirk;
  using namespace quirk::fuzz;
  disk().folder.clear();
  disk().folder.write("setup.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  if (const std::optional<Settings> read = readFile()) checkRoundTrip(*read);

  // The same bytes as values: five singles, an integer, the drive text.
  if (size < 22) return 0;
  Settings settings;
  settings.monitor = singleAt(data, 0);
  settings.sound = singleAt(data, 4);
  settings.extraFlag = singleAt(data, 8);
  settings.mouse = singleAt(data, 12);
  settings.metric = singleAt(data, 16);
  std::memcpy(&settings.highlightColor, data + 20, sizeof settings.highlightColor);
  settings.driveSpec.assign(reinterpret_cast<const char*>(data) + 22, size - 22);
  for (const float value : {settings.monitor, settings.sound, settings.extraFlag, settings.mouse, settings.metric}) {
    if (!std::isfinite(value)) return 0;  // no file that setup reads can give one
  }
  checkRoundTrip(settings);
  return 0;
}
