// quirk installed as a user would install it: `cmake --install` into a prefix of the
// test's own, the prefix then moved, and the installed binary run headless and in a
// window, with nothing from the build folder in reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/desktop/xvfb.h"
#include "tests/support/setupdat.h"
#include "tests/support/shell.h"
#include "tests/support/tempdisk.h"

namespace quirk::test {
namespace {

namespace fs = std::filesystem;

// The folder below the prefix that holds the module, as the install laid it out.
fs::path moduleFolder(const fs::path& prefix) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix)) {
    if (entry.path().filename() == "quirk-audiofile.so") return entry.path().parent_path();
  }
  return {};
}

TEST(InstalledTree, RunsFromAMovedPrefixWithItsOwnModules) {
  const fs::path build = fs::path(QUIRK_BINARY).parent_path().parent_path();
  TempDisk scratch;
  const CommandResult installed = runCommand("cmake --install " + shellQuoted(build.string()) + " --strip --prefix " +
                                             shellQuoted((scratch.path() / "first").string()) + " 2>&1");
  ASSERT_EQ(installed.status, 0) << installed.output;
  const fs::path prefix = scratch.path() / "moved";
  fs::rename(scratch.path() / "first", prefix);

  const fs::path quirk = prefix / "bin/quirk";
  for (const char* file : {"bin/quirk", "share/man/man6/quirk.6.gz", "share/applications/quirk.desktop",
                           "share/doc/quirk/copyright", "share/doc/quirk/changelog.gz"}) {
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  }
  // Each icon of the source in its hicolor size.
  std::error_code noIcons;
  for (const fs::directory_entry& icon : fs::directory_iterator(fs::path(QUIRK_SOURCE_DIR) / "data/icons", noIcons)) {
    const std::string name = icon.path().filename().string();
    std::smatch size;
    fs::path place;
    if (std::regex_match(name, size, std::regex(R"(quirk-([0-9]+)\.png)"))) {
      place = size.str(1) + "x" + size.str(1) + "/apps/quirk.png";
    } else if (name == "quirk.svg") {
      place = "scalable/apps/quirk.svg";
    } else {
      continue;
    }
    EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor" / place)) << name;
  }
  const fs::path modules = moduleFolder(prefix);
  ASSERT_FALSE(modules.empty()) << "no quirk-audiofile.so installed";
  EXPECT_EQ(modules.filename(), "quirk");
  EXPECT_EQ(modules.parent_path().parent_path(), prefix) << modules << " is not lib/quirk";
  EXPECT_EQ(slurp(quirk).find(build.string()), std::string::npos) << "the build folder's path is in the binary";
  if (haveProgram("desktop-file-validate")) {
    const CommandResult valid =
        runCommand("desktop-file-validate " + shellQuoted((prefix / "share/applications/quirk.desktop").string()));
    EXPECT_EQ(valid.status, 0) << valid.output;
  }

  // Headless to the menu, the speaker recorded through the installed module.
  TempDisk disk;
  disk.write("setup.dat", test::defaultSetupDat());
  const std::string onDisk = " --disk " + shellQuoted(disk.path().string()) + " --trace " +
                             shellQuoted((scratch.path() / "trace.txt").string()) + " ";
  const std::string wav = (scratch.path() / "menu.wav").string();
  const CommandResult headless =
      runCommand(shellQuoted(quirk.string()) + " --display headless" + onDisk + "--keys xx --audio-file " +
                 shellQuoted(wav) + " --exit PICKER7 2>&1 </dev/null");
  EXPECT_EQ(headless.status, 0) << headless.output;
  EXPECT_EQ(slurp(wav).substr(0, 4), "RIFF");
  EXPECT_NE(slurp(scratch.path() / "trace.txt").find("start PICKER7"), std::string::npos);

  // In a window on an X server of the test's own, through the installed window module.
  if (fs::exists(modules / "quirk-window.so") && haveProgram("Xvfb")) {
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.started()) << xvfb.failure();
    const CommandResult window =
        runCommand("env DISPLAY=" + xvfb.display() + " SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 timeout 30 " +
                   shellQuoted(quirk.string()) + " --display window --mute" + onDisk +
                   "--keys 'x{Esc}' --exit SETUP 2>&1 </dev/null");
    EXPECT_EQ(window.status, 0) << window.output;
    EXPECT_NE(slurp(scratch.path() / "trace.txt").find("end setup"), std::string::npos);
  }

  // With the installed module gone, none from the build folder stands in, nor one put
  // beside bin/quirk.
  fs::copy_file(modules / "quirk-audiofile.so", prefix / "bin/quirk-audiofile.so");
  fs::remove(modules / "quirk-audiofile.so");
  const CommandResult without = runCommand(shellQuoted(quirk.string()) + " --display headless" + onDisk +
                                           "--keys xx --audio-file " + shellQuoted(wav) + " --exit PICKER7 2>&1");
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.output, "quirk: cannot record the audio file: cannot find quirk-audiofile.so\n");
}

}  // namespace
}  // namespace quirk::test
