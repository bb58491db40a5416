// The layers, as the include lines keep them: a folder names only headers of the
// folders below it, and nothing under the front ends names a third-party library.
//
//   machine (standard library and POSIX only) <- common (the facade) <- menu, setup
//   dos: machine, common, and the menu's activities (the titles its stand-ins show)
//   front ends: machine, frontend/host (and files)
//   app: everything                  tools: frontend/host (the icon drawer: the programs)
//
// A new folder needs its row here before its files pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quirk {
namespace {

struct Layer {
  std::string_view folder;            // a file belongs to the longest folder it lies in
  std::vector<std::string_view> may;  // what its "..." includes may start with
  bool standardOnly = false;          // <...> includes: the standard library and POSIX only
};

// The test support, by what it needs.
constexpr std::string_view kTempDisk = "tests/support/tempdisk.h";
constexpr std::string_view kPrinters = "tests/support/printers.h";
constexpr std::string_view kHarness = "tests/support/harness.h";
constexpr std::string_view kGolden = "tests/support/golden.h";
constexpr std::string_view kBoot = "tests/support/boot.h";
constexpr std::string_view kShell = "tests/support/shell.h";
constexpr std::string_view kPlayback = "tests/support/playback.h";            // header-only, no dependencies
constexpr std::string_view kRecordingSink = "tests/support/recordingsink.h";  // header-only, the machine's
constexpr std::string_view kSetupDat = "tests/support/setupdat.h";            // header-only, no dependencies

const std::vector<Layer>& layers() {
  static const std::vector<Layer> table = {
      {"machine/", {"machine/", "generated/"}, true},
      {"common/", {"common/", "machine/"}, true},
      {"menu/", {"menu/", "common/"}, true},
      {"setup/", {"setup/", "common/"}, true},
      {"dos/", {"dos/", "common/", "machine/", "menu/activities.h"}, true},
      {"frontend/host/", {"frontend/host/"}, true},
      {"frontend/modules.h", {"machine/"}},
      {"frontend/headless/", {"frontend/headless/", "machine/"}},
      {"frontend/files/", {"frontend/files/", "frontend/host/", "frontend/modules.h", "machine/"}},
      {"frontend/terminal/", {"frontend/terminal/", "frontend/host/", "frontend/modules.h", "machine/"}},
      {"frontend/window/", {"frontend/window/", "frontend/host/", "frontend/files/", "frontend/modules.h", "machine/"}},
      {"frontend/speaker/", {"frontend/speaker/", "frontend/host/", "frontend/modules.h", "machine/"}},
      {"frontend/web/", {"frontend/web/", "frontend/host/", "machine/"}},
      {"app/", {"app/", "menu/", "setup/", "dos/", "common/", "machine/", "frontend/"}},
      {"fuzz/", {"fuzz/", "app/", "frontend/", "common/", "machine/", kSetupDat}},
      {"tools/", {"frontend/host/"}},
      {"tools/makeicons.cpp", {"app/", "frontend/", "machine/", kSetupDat}},  // draws the icons with the programs
      {"tools/makemanpage.cpp", {"app/"}},                                    // the option table's headings
      {"tests/layers/", {}},
      {"tests/host/", {"frontend/host/"}},
      {"tests/machine/", {"machine/", kTempDisk, kPrinters}},
      {"tests/common/", {"common/", "machine/", kTempDisk, kPrinters, kHarness, kGolden}},
      {"tests/menu/", {"menu/", "common/", "machine/", "frontend/headless/", "tests/support/"}},
      {"tests/setup/", {"tests/setup/", "setup/", "common/", "machine/", "frontend/headless/", "tests/support/"}},
      {"tests/dos/", {"dos/", "common/", "machine/", "menu/activities.h", "tests/support/"}},
      {"tests/app/", {"app/", "machine/", kTempDisk, kShell, kSetupDat}},
      {"tests/terminal/", {"tests/terminal/", "frontend/terminal/", "frontend/host/", "machine/", "tests/support/"}},
      {"tests/window/",
       {"frontend/window/", "frontend/files/", "frontend/host/", "machine/", kPlayback, kPrinters, kRecordingSink}},
      // The live region is heard over the disk's own screens.
      {"tests/web/", {"frontend/web/", "frontend/host/", "machine/", kPrinters, kTempDisk, "app/programs.h"}},
      {"tests/speaker/", {"frontend/speaker/", "frontend/host/", "machine/", kTempDisk, kPlayback}},
      {"tests/desktop/", {"tests/desktop/", kTempDisk, kShell, kSetupDat}},
      {"tests/support/", {"tests/support/", "app/", "common/", "machine/", "frontend/"}},
  };
  return table;
}

const Layer* layerOf(std::string_view file) {
  const Layer* found = nullptr;
  for (const Layer& layer : layers()) {
    if (file.substr(0, layer.folder.size()) != layer.folder) continue;
    if (found == nullptr || layer.folder.size() > found->folder.size()) found = &layer;
  }
  return found;
}

// The POSIX headers the machine may use: they are there on every host it builds for,
// the web's included.
constexpr std::array<std::string_view, 8> kPosix = {"signal.h",   "unistd.h",    "fcntl.h",    "dirent.h",
                                                    "sys/stat.h", "sys/types.h", "sys/file.h", "utime.h"};

bool standardHeader(std::string_view name) {
  const bool cxx = name.find('.') == std::string_view::npos && name.find('/') == std::string_view::npos;
  return cxx || std::find(kPosix.begin(), kPosix.end(), name) != kPosix.end();
}

// An include line's target as written: "name" or <name>.
bool allowed(std::string_view file, std::string_view include) {
  const Layer* layer = layerOf(file);
  if (layer == nullptr) return false;
  const std::string_view name = include.substr(1, include.size() - 2);
  if (include.front() == '<') return !layer->standardOnly || standardHeader(name);
  return std::any_of(layer->may.begin(), layer->may.end(),
                     [name](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; });
}

struct IncludeCase {
  const char* name;
  const char* file;
  const char* include;
  bool allowed;
};

void PrintTo(const IncludeCase& c, std::ostream* out) { *out << c.name; }

class LayerRules : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(LayerRules, SayWhatAFileMayInclude) {
  EXPECT_EQ(allowed(GetParam().file, GetParam().include), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, LayerRules,
    ::testing::Values(
        IncludeCase{"programOnTheFacade", "menu/splash.cpp", "\"common/runtime.h\"", true},
        IncludeCase{"programPastTheFacade", "menu/splash.cpp", "\"machine/bios.h\"", false},
        IncludeCase{"programOnTheOtherProgram", "setup/yesno.cpp", "\"menu/picker7.h\"", false},
        IncludeCase{"facadeUpward", "common/settings.cpp", "\"menu/picker7.h\"", false},
        IncludeCase{"machineUpward", "machine/screen.cpp", "\"common/runtime.h\"", false},
        IncludeCase{"machineOnAFrontEndHelper", "machine/screen.cpp", "\"frontend/host/cp437.h\"", false},
        IncludeCase{"machineOnPosix", "machine/disk.cpp", "<sys/stat.h>", true},
        IncludeCase{"machineOnSdl", "machine/screen.cpp", "<SDL.h>", false},
        IncludeCase{"facadeOnNcurses", "common/runtime.cpp", "<ncurses.h>", false},
        IncludeCase{"shellOnTheMachine", "dos/dos.cpp", "\"machine/machine.h\"", true},
        IncludeCase{"shellOnAProgram", "dos/dos.cpp", "\"setup/setup.h\"", false},
        IncludeCase{"frontEndOnItsLibrary", "frontend/terminal/picture.cpp", "<chafa.h>", true},
        IncludeCase{"frontEndOnTheFacade", "frontend/terminal/picture.cpp", "\"common/runtime.h\"", false},
        IncludeCase{"frontEndOnAnother", "frontend/window/window.cpp", "\"frontend/terminal/escapes.h\"", false},
        IncludeCase{"appOnAFrontEnd", "app/boot.cpp", "\"frontend/terminal/terminal.h\"", true},
        IncludeCase{"machineTestOnTheHarness", "tests/machine/disk_test.cpp", "\"tests/support/harness.h\"", false},
        IncludeCase{"facadeTestOnTheBoot", "tests/common/settings_test.cpp", "\"tests/support/boot.h\"", false},
        IncludeCase{"fileInNoLayer", "nowhere/file.cpp", "\"machine/screen.h\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every include line of every source file in the tree keeps its layer.
TEST(Layers, TheSourceTreeKeepsThem) {
  const std::filesystem::path root = QUIRK_SOURCE_DIR;
  std::vector<std::string> broken;
  int files = 0;
  for (const char* top : {"machine", "common", "menu", "setup", "dos", "frontend", "app", "tools", "fuzz", "tests"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      ++files;
      const std::string file = std::filesystem::relative(entry.path(), root).generic_string();
      if (layerOf(file) == nullptr) {
        broken.push_back(file + " lies in no layer");
        continue;
      }
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        const std::size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) continue;
        const std::size_t open = line.find_first_of("\"<", hash + 8);
        const std::size_t close = open == std::string::npos ? open : line.find_first_of("\">", open + 1);
        if (close == std::string::npos) continue;
        const std::string include = line.substr(open, close - open + 1);
        if (!allowed(file, include)) broken.push_back(file + " includes " + include);
      }
    }
  }
  EXPECT_GT(files, 0);
  EXPECT_EQ(broken, std::vector<std::string>{});
}

}  // namespace
}  // namespace quirk
