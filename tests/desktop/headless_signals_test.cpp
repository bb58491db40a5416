// A headless run stopped by a signal ends as a closed window does: powered off, with
// every file it was asked for written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include "tests/desktop/childprocess.h"
#include "tests/support/setupdat.h"
#include "tests/support/tempdisk.h"

namespace quirk::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::uint32_t little32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

struct SignalCase {
  const char* name;
  int signalNumber;
  bool ignoredByCaller;  // nohup: the run goes on
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class HeadlessSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(HeadlessSignal, EndsWithEveryOutputWritten) {
  const SignalCase& c = GetParam();
  TempDisk disk;
  disk.write("setup.dat", test::defaultSetupDat());
  const fs::path out = disk.path() / "out";
  fs::create_directory(out);
  // The splash animates for a very long pause: only the signal ends this run. The audio
  // file grows with the machine's clock, so it is left out where the run goes on a while.
  std::vector<std::string> argv = {
      QUIRK_BINARY, "--display",           "headless",       "--disk",      disk.path(),
      "--keys",     "x{pause 100000000}x", "--trace",        out / "trace", "--screen-dump",
      out / "dump", "--screenshot",        out / "shot.png", "PICKER7"};
  if (!c.ignoredByCaller) argv.insert(argv.end() - 1, {"--audio-file", out / "sound.wav"});
  struct sigaction callers {};
  struct sigaction saved {};
  callers.sa_handler = c.ignoredByCaller ? SIG_IGN : SIG_DFL;
  sigaction(c.signalNumber, &callers, &saved);
  ChildProcess quirk(argv, {}, out / "output");
  sigaction(c.signalNumber, &saved, nullptr);

  // The trace file is made after the handlers are in place.
  waitUntil([&] { return fs::exists(out / "trace"); }, milliseconds(10000));
  quirk.sendSignal(c.signalNumber);
  if (c.ignoredByCaller) {
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_TRUE(quirk.running()) << "an ignored signal ended the run";
    quirk.sendSignal(SIGTERM);
  }
  ASSERT_EQ(quirk.waitForExit(milliseconds(20000)), 0) << quirk.output();
  EXPECT_EQ(quirk.output(), "");

  const std::string trace = slurp(out / "trace");
  ASSERT_GE(trace.size(), 10u);
  const std::size_t last = trace.rfind('\n', trace.size() - 2) + 1;
  EXPECT_EQ(trace.substr(trace.find(' ', last)), " poweroff\n") << trace;
  EXPECT_LT(std::stod(trace.substr(last)), 100000000.0) << "the script ran out first";
  EXPECT_EQ(slurp(out / "dump").rfind("mode ", 0), 0u);
  EXPECT_EQ(slurp(out / "shot.png").substr(1, 3), "PNG");
  if (c.ignoredByCaller) return;
  const std::string wav = slurp(out / "sound.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(little32(wav, 4), wav.size() - 8) << "the header was not finished";
}

INSTANTIATE_TEST_SUITE_P(Headless, HeadlessSignal,
                         ::testing::Values(SignalCase{"term", SIGTERM, false}, SignalCase{"interrupt", SIGINT, false},
                                           SignalCase{"hangup", SIGHUP, false},
                                           SignalCase{"hangupUnderNohup", SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirk::test
