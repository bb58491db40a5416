/*
 * Checks the setup file in both directions: the exact bytes writeSettings produces, and the values
 * or the fatal report that openSettings and readSettings give for a file. Each test has its own
 * TempDisk, filled either by writeSettings or with literal text, and readBack() runs the reading
 * half inside test::runProgram. It returns settings and report as a pair, so one comparison covers
 * both, and an empty report means the read succeeded. Two parameterized suites hold the accepted
 * spellings of a file and the ones that stop the program.
 */
#include "common/settings.h"

#include <gtest/gtest.h>

#include <ostream>

#include "common/runtime.h"
#include "tests/support/harness.h"

namespace quirk {
namespace {

using test::TempDisk;

Settings defaults() { return Settings{2, 1, 14, "A:", 1, 0, 0}; }

// Reads the file through the run-time as both programs do; the fatal report, if any.
std::pair<Settings, std::string> readBack(const TempDisk& disk, std::string_view name = "setup.dat") {
  Settings settings;
  std::string report;
  test::runProgram(disk, "", [&](Runtime& rt) {
    // This call stands outside the try block, so "not opened" can come only from a false return
    // and not from a caught FatalError.
    if (!openSettings(rt, name)) {
      report = "not opened";
      return;
    }
    try {
      // The error is caught inside the program, before runProgram could see it, so that its text
      // can be compared word for word.
      readSettings(rt, settings);
    } catch (const FatalError& error) {
      report = error.what();
    }
  });
  return {settings, report};
}

TEST(SettingsFile, WritesTheTwentyFiveBytes) {
  TempDisk disk;
  test::runProgram(disk, "", [](Runtime& rt) { writeSettings(rt, "SETUP.dat", defaults()); });
  const std::string bytes = disk.read("SETUP.dat").value_or("");
  EXPECT_EQ(bytes, test::defaultSetupDat());
  // With CR LF line ends and the quotes around the drive, the seven lines take 3 + 3 + 4 + 6 + 3 +
  // 3 + 3 bytes.
  EXPECT_EQ(bytes.size(), 25u);
}

TEST(SettingsFile, ReadsBackWhatWasWrittenUnderEitherName) {
  TempDisk disk;
  // The values differ from the defaults in the ways that matter to the format: a negative colour,
  // a fraction and another drive.
  const Settings odd{0, 0, -3, "B:", 0.5f, 1, 1};
  test::runProgram(disk, "", [&](Runtime& rt) { writeSettings(rt, "SETUP.dat", odd); });
  EXPECT_EQ(readBack(disk, "setup.dat"), std::make_pair(odd, std::string()));
  EXPECT_EQ(readBack(disk, "SETUP.DAT"), std::make_pair(odd, std::string()));
}

// The largest single is whole: it is written as plain digits and reads back.
TEST(SettingsFile, ExtremeFlagsWriteInTheFileFormAndReadBack) {
  TempDisk disk;
  disk.write("setup.dat", test::SetupDat{.extraFlag = "3.4028234e38", .metric = "-1.5e-7"}.text());
  const auto [read, report] = readBack(disk);
  // Stops here on a failed read, since the rest would only write back values that never came from
  // the file.
  ASSERT_EQ(report, "");
  test::runProgram(disk, "", [&](Runtime& rt) { writeSettings(rt, "SETUP.dat", read); });
  // The file was rewritten as SETUP.dat and is read as setup.dat: both names reach the same file.
  // The exponent comes back with two digits, -1.5e-07 for the -1.5e-7 that was read.
  EXPECT_EQ(disk.read("setup.dat"),
            (test::SetupDat{.extraFlag = "340282346638528859811704183484516925440", .metric = "-1.5e-07"}.text()));
  EXPECT_EQ(readBack(disk), std::make_pair(read, std::string()));
}

struct ReadCase {
  const char* name;
  std::string file;
  Settings want;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class SettingsForms : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsForms, ReadAsTheSameValues) {
  TempDisk disk;
  // Written in capitals and opened in small letters by readBack(), so each case also depends on
  // names matching in either case.
  disk.write("SETUP.DAT", GetParam().file);
  const auto [settings, report] = readBack(disk);
  EXPECT_EQ(report, "");
  EXPECT_EQ(settings, GetParam().want);
}

// Commas separate values as well as line ends do, and the last value needs neither after it:
// "blanksAroundValues" stops right behind its final 0.
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, SettingsForms,
    ::testing::Values(ReadCase{"written", test::defaultSetupDat(), defaults()},
                      ReadCase{"driveWithoutQuotes", "2\r\n1\r\n14\r\nA:\r\n1\r\n0\r\n0\r\n", defaults()},
                      ReadCase{"unixLineEnds", "2\n1\n14\n\"A:\"\n1\n0\n0\n", defaults()},
                      ReadCase{"blanksAroundValues", " 2 \r\n1\r\n 14\r\n \"A:\"\r\n1\r\n0\r\n0", defaults()},
                      ReadCase{"endOfFileByte", test::defaultSetupDat() + "\x1a", defaults()},
                      ReadCase{"commas", "2,1,14,\"B:\",0,1,1\r\n", Settings{2, 1, 14, "B:", 0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::string file;
  const char* report;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class BadSettings : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSettings, StopWithAReportNamingFileAndLine) {
  TempDisk disk;
  disk.write("setup.dat", GetParam().file);
  EXPECT_EQ(readBack(disk).second, GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, BadSettings,
    ::testing::Values(
        BadCase{"sixLines", test::SetupDat{}.firstLines(6),
                "setup.dat, line 7: the file ends before all its values are read. Type DEL SETUP.DAT at the A> "
                "prompt, then SETUP."},
        BadCase{"lettersForANumber", test::SetupDat{.highlightColor = "yellow"}.text(),
                "setup.dat, line 3: \"yellow\" is not a number. Type DEL SETUP.DAT at the A> prompt, then SETUP."},
        BadCase{"missingValue", test::SetupDat{.sound = ""}.text(),
                "setup.dat, line 2: a number is missing. Type DEL SETUP.DAT at the A> prompt, then SETUP."},
        BadCase{"colourTooLarge", test::SetupDat{.highlightColor = "99999"}.text(),
                "setup.dat, line 3: \"99999\" is too large for this value. Type DEL SETUP.DAT at the A> prompt, "
                "then SETUP."},
        BadCase{"empty", "",
                "setup.dat, line 1: the file ends before all its values are read. Type DEL SETUP.DAT at the A> "
                "prompt, then SETUP."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, MissingFileIsTheOneCaughtFailure) {
  TempDisk disk;
  // Nothing was written to the disk, so openSettings returns false instead of throwing.
  EXPECT_EQ(readBack(disk).second, "not opened");
}

}  // namespace
}  // namespace quirk
