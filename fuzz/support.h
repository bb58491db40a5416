#pragma once

// What the fuzz targets share: a scratch disk folder, a check that stops the run the way
// a sanitizer would, and a look at the trace's lines.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "app/programs.h"
#include "frontend/headless/headless.h"
#include "machine/machine.h"

namespace quirk::fuzz {

// A failed property: said, then the process stops, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

// A folder of its own for the whole run, on tmpfs where there is one (the writers sync
// every file), removed at exit: the disk folder, and the trace beside it.
class ScratchFolder {
 public:
  ScratchFolder() {
    const std::filesystem::path base =
        ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (base / "quirk-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::filesystem::create_directory(path());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::filesystem::path path() const { return root_ / "disk"; }
  std::filesystem::path tracePath() const { return root_ / "trace"; }

  // Empties the disk folder.
  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(path())) std::filesystem::remove_all(entry.path());
  }
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream(path() / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path() / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  std::filesystem::path root_;
};

// One trace line: the clock with two decimals, a blank, a lower-case event word, and
// after that anything but a line end.
inline bool oneEvent(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == 0 || i + 4 > line.size() || line[i] != '.' || line[i + 3] != ' ') return false;
  if (line[i + 1] < '0' || line[i + 1] > '9' || line[i + 2] < '0' || line[i + 2] > '9') return false;
  i += 4;
  const std::size_t word = i;
  while (i < line.size() && line[i] >= 'a' && line[i] <= 'z') ++i;
  if (i == word || (i < line.size() && line[i] != ' ')) return false;
  return line.find('\r') == std::string_view::npos;
}

// Every line of the trace is one event, and the last says the machine went off.
inline void checkTrace(const std::string& trace) {
  FUZZ_CHECK(!trace.empty() && trace.back() == '\n');
  std::size_t start = 0;
  std::string_view last;
  while (start < trace.size()) {
    const std::size_t end = trace.find('\n', start);
    last = std::string_view(trace).substr(start, end - start);
    FUZZ_CHECK(oneEvent(last));
    start = end + 1;
  }
  FUZZ_CHECK(last.substr(last.find(' ') + 1) == "poweroff");
}

// Boots a headless machine on the folder as quirk does, runs it to power-off and gives
// back its trace.
inline std::string bootTraced(const ScratchFolder& folder, MachineConfig config,
                              const std::optional<std::string>& command, bool exitWhenDone) {
  config.disk = folder.path();
  config.tracePath = folder.tracePath().string();
  {
    HeadlessFrontEnd frontEnd;
    Machine machine(config, frontEnd);
    runToPowerOff(machine, command, exitWhenDone);
    machine.finishTrace();
  }
  std::ifstream in(folder.tracePath(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace quirk::fuzz
