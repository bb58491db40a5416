// The modules quirk loads: only sound files reach the loader, and a broken one is one line.
#include "app/modules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/shell.h"
#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

namespace fs = std::filesystem;

// A module of the build, beside the quirk binary.
fs::path builtModule() {
  const fs::path folder = fs::path(QUIRK_BINARY).parent_path();
  for (const char* name : {"quirk-audiofile.so", "quirk-window.so", "quirk-speaker.so", "quirk-pictures.so"}) {
    if (fs::exists(folder / name)) return folder / name;
  }
  return {};
}

// The first bytes of the file as a file of their own.
void copyHead(const fs::path& from, const fs::path& to, std::uintmax_t bytes) {
  fs::copy_file(from, to);
  fs::resize_file(to, bytes);
}

TEST(Modules, TroubleIsOneLineInOneForm) {
  EXPECT_EQ(moduleTrouble("quirk-window.so", "is damaged", "reinstall the package"),
            "quirk-window.so is damaged (reinstall the package)");
  EXPECT_EQ(moduleTrouble("quirk-window.so", "cannot be loaded: libSDL2-2.0.so.0 is missing", "install libsdl2-2.0-0"),
            "quirk-window.so cannot be loaded: libSDL2-2.0.so.0 is missing (install libsdl2-2.0-0)");
}

TEST(Modules, AMissingLibrarySaysWhichPackageBringsIt) {
  const struct {
    const char* loader;
    const char* line;
  } cases[] = {
      {"libSDL2-2.0.so.0: cannot open shared object file: No such file or directory",
       "quirk-window.so cannot be loaded: libSDL2-2.0.so.0 is missing (install libsdl2-2.0-0)"},
      {"libasound.so.2: cannot open shared object file: No such file or directory",
       "quirk-window.so cannot be loaded: libasound.so.2 is missing (install libasound2)"},
      {"libXfoo.so.9: cannot open shared object file: No such file or directory",
       "quirk-window.so cannot be loaded: libXfoo.so.9 is missing (install the package that brings it)"},
      {"/usr/lib/quirk/quirk-window.so: undefined symbol: SDL_Nothing",
       "/usr/lib/quirk/quirk-window.so: undefined symbol: SDL_Nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(loadTrouble("quirk-window.so", c.loader), c.line);
  EXPECT_EQ(loadTrouble("quirk-window.so", nullptr), "cannot load quirk-window.so");
}

TEST(Modules, OnlyAWholeRegularFileGoesToTheLoader) {
  const fs::path module = builtModule();
  ASSERT_FALSE(module.empty()) << "no module beside " << QUIRK_BINARY;
  const std::uintmax_t size = fs::file_size(module);
  const test::TempDisk temp;
  const fs::path& root = temp.path();
  const std::pair<const char*, std::function<void(const fs::path&)>> damaged[] = {
      {"truncated to 30 kB",
       [&](const fs::path& to) { copyHead(module, to, std::min<std::uintmax_t>(30000, size / 2)); }},
      {"cut in half", [&](const fs::path& to) { copyHead(module, to, size / 2); }},
      {"short of its last byte", [&](const fs::path& to) { copyHead(module, to, size - 1); }},
      {"only its ELF header", [&](const fs::path& to) { copyHead(module, to, 64); }},
      {"empty", [](const fs::path& to) { std::ofstream{to}; }},
      {"a FIFO", [](const fs::path& to) { ::mkfifo(to.c_str(), 0644); }},
      {"a link to /dev/zero", [](const fs::path& to) { fs::create_symlink("/dev/zero", to); }},
      {"a folder", [](const fs::path& to) { fs::create_directory(to); }},
      {"huge and no ELF",
       [](const fs::path& to) {
         std::ofstream{to};
         fs::resize_file(to, std::uintmax_t{4} << 30);  // sparse
       }},
      {"text", [](const fs::path& to) { std::ofstream{to} << "#!/bin/sh\n"; }},
  };
  int made = 0;
  for (const auto& [name, make] : damaged) {
    const fs::path file = root / ("module-" + std::to_string(++made) + ".so");
    make(file);
    EXPECT_FALSE(soundModuleFile(file)) << name;
  }
  EXPECT_TRUE(soundModuleFile(module));
  const fs::path copy = root / "copy.so";
  fs::copy_file(module, copy);
  EXPECT_TRUE(soundModuleFile(copy));
}

// The real quirk with a broken window module beside it (a build tree's layout): one line
// and status 1, never a death by signal or a wait (bounded, so a regression fails).
TEST(Modules, ABrokenWindowModuleIsOneLine) {
  const fs::path window = fs::path(QUIRK_BINARY).parent_path() / "quirk-window.so";
  if (!fs::exists(window)) GTEST_SKIP() << "built without the window";
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"truncated", [&](const fs::path& to) { copyHead(window, to, 30000); }},
      {"a FIFO", [](const fs::path& to) { ::mkfifo(to.c_str(), 0644); }},
  };
  for (const auto& [name, make] : cases) {
    const test::TempDisk temp;
    const fs::path bin = temp.path() / "bin";
    fs::create_directory(bin);
    fs::copy_file(QUIRK_BINARY, bin / "quirk");
    make(bin / "quirk-window.so");
    const test::CommandResult ran = test::runCommand(
        "timeout 20 " + test::shellQuoted((bin / "quirk").string()) + " --display window --mute --disk " +
        test::shellQuoted(temp.path().string()) + " --exit 2>&1 </dev/null");
    EXPECT_EQ(ran.status, 1) << name;
    EXPECT_EQ(ran.output, "quirk: quirk-window.so is damaged (reinstall the package)\n") << name;
  }
}

// The real quirk where a library the window module needs is not installed (the
// module's copy names one that no system has): the same one line, and a start without
// --display goes on to the terminal, as a terminal-only install does.
TEST(Modules, AWindowModuleWhoseLibraryIsMissingIsOneLine) {
  const fs::path folder = fs::path(QUIRK_BINARY).parent_path();
  if (!fs::exists(folder / "quirk-window.so")) GTEST_SKIP() << "built without the window";
  const test::TempDisk temp;
  const fs::path bin = temp.path() / "bin";
  fs::create_directory(bin);
  fs::copy_file(QUIRK_BINARY, bin / "quirk");
  std::string module = test::slurp(folder / "quirk-window.so");
  const std::string needed = std::string("libSDL2-2.0.so.0") + '\0';
  const std::size_t at = module.find(needed);
  ASSERT_NE(at, std::string::npos) << "the module names no libSDL2-2.0.so.0";
  module.replace(at, needed.size() - 1, "libSDLX-2.0.so.0");
  { std::ofstream(bin / "quirk-window.so", std::ios::binary) << module; }
  const std::string line =
      "quirk: quirk-window.so cannot be loaded: libSDLX-2.0.so.0 is missing (install the package that brings it)\n";
  const std::string quirk = "timeout 20 env DISPLAY=:1 " + test::shellQuoted((bin / "quirk").string()) +
                            " --mute --disk " + test::shellQuoted(temp.path().string()) + " --exit";
  const test::CommandResult asked = test::runCommand(quirk + " --display window 2>&1 </dev/null");
  EXPECT_EQ(asked.status, 1);
  EXPECT_EQ(asked.output, line);
  // Not asked for: said, then the terminal, which wants a terminal on stdin.
  const test::CommandResult fallback = test::runCommand(quirk + " 2>&1 </dev/null");
  EXPECT_EQ(fallback.status, 1);
  EXPECT_EQ(fallback.output.rfind(line, 0), 0u) << fallback.output;
  EXPECT_NE(fallback.output.find("the terminal display needs a terminal"), std::string::npos) << fallback.output;
  // Headless needs no window at all.
  const test::CommandResult headless =
      test::runCommand(quirk + " --display headless --keys 'x{Esc}' SETUP 2>&1 </dev/null");
  EXPECT_EQ(headless.status, 0) << headless.output;
  EXPECT_EQ(headless.output, "");
}

}  // namespace
}  // namespace quirk
