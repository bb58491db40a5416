// The real quirk binary, run as a user or a script would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/harness.h"
#include "tests/support/shell.h"

namespace quirk {
namespace {

test::CommandResult runQuirk(const std::string& args) {
  return test::runCommand(std::string(QUIRK_BINARY) + " " + args + " 2>&1 </dev/null");
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(QuirkCommand, HeadlessRunWritesDumpTraceAndScreenshot) {
  test::TempDisk disk;
  disk.write("setup.dat", "2\r\n1\r\n14\r\n\"A:\"\r\n1\r\n0\r\n0\r\n");
  const auto dir = disk.path();
  const test::CommandResult ran = runQuirk(
      "--display headless --disk " + dir.string() + " --keys 'xx{Down}' --screen-dump " + (dir / "dump.txt").string() +
      " --trace " + (dir / "trace.txt").string() + " --screenshot " + (dir / "shot.png").string() + " PICKER7");
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_EQ(ran.output, "");
  const std::string dump = slurp(dir / "dump.txt");
  EXPECT_EQ(dump.substr(0, 7), "mode 0\n");
  EXPECT_NE(dump.find("Rocket Sled"), std::string::npos);
  const std::string trace = slurp(dir / "trace.txt");
  EXPECT_NE(trace.find("0.00 run PICKER7\n0.00 start PICKER7\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" poweroff\n"), std::string::npos);
  EXPECT_EQ(slurp(dir / "shot.png").substr(1, 3), "PNG");
}

// A full disk: the failed file is reported and the status says so, and the other
// files are written all the same.
TEST(QuirkCommand, AnOutputThatCannotBeWrittenIsReported) {
  const std::pair<const char*, const char*> outputs[] = {
      {"--trace", "cannot write the trace file /dev/full: No space left on device"},
      {"--screen-dump", "cannot write the screen dump /dev/full: No space left on device"},
      {"--screenshot", "cannot write the screenshot /dev/full: No space left on device"},
      {"--audio-file", "cannot write the audio file /dev/full: "},
  };
  for (const auto& [option, message] : outputs) {
    test::TempDisk disk;
    const auto dir = disk.path();
    const std::string dump = std::string(option) == "--screen-dump" ? "--trace " : "--screen-dump ";
    const test::CommandResult ran = runQuirk("--display headless --mute --disk " + dir.string() + " " + option +
                                             " /dev/full " + dump + (dir / "other").string() + " PICKER7");
    EXPECT_EQ(ran.status, 1) << option;
    EXPECT_EQ(ran.output.rfind(std::string("quirk: ") + message, 0), 0u) << ran.output;
    EXPECT_EQ(std::count(ran.output.begin(), ran.output.end(), '\n'), 1) << ran.output;
    EXPECT_FALSE(slurp(dir / "other").empty()) << option;
  }
}

TEST(QuirkCommand, BadOptionExitsWithTwoAndOneLine) {
  const test::CommandResult ran = runQuirk("--adapter vga");
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.output, "quirk: bad value for --adapter: 'vga' (expected cga|ega|hercules)\n");
}

TEST(QuirkCommand, HelpAndVersion) {
  EXPECT_EQ(runQuirk("--version").output.rfind("quirk ", 0), 0u);
  const test::CommandResult help = runQuirk("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--screen-dump"), std::string::npos);
}

TEST(QuirkCommand, PromptTakesCommandsUntilExit) {
  test::TempDisk disk;
  const auto dir = disk.path();
  const test::CommandResult ran =
      runQuirk("--display headless --disk " + dir.string() + " --keys 'x{Esc}dir{Enter}exit{Enter}' --trace " +
               (dir / "trace.txt").string() + " --screen-dump " + (dir / "dump.txt").string() + " SETUP");
  EXPECT_EQ(ran.status, 0) << ran.output;
  const std::string trace = slurp(dir / "trace.txt");
  EXPECT_NE(trace.find("run dir\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("run exit\n"), std::string::npos) << trace;
  const std::string dump = slurp(dir / "dump.txt");
  EXPECT_NE(dump.find("Bad command or file name"), std::string::npos) << dump;
  EXPECT_NE(dump.find("A>exit"), std::string::npos) << dump;
}

}  // namespace
}  // namespace quirk
