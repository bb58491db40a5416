#include <filesystem>
#include <functional>
#include <optional>

#include "common/runtime.h"
#include "frontend/headless/headless.h"
#include "machine/machine.h"
#include "setup/setup.h"
#include "tests/setup/setuptest.h"

namespace quirk::test {
namespace {

using Lines = std::vector<std::string>;

// Enter at the four questions, the picker and "Is this correct?".
const std::string kAcceptAll = repeat("{Enter}", 6);

TEST(SetupFlow, DefaultsConfirmedWithoutSettingsFileWriteTheExampleBytes) {
  TempDisk disk;
  const RunResult result = runSetup(disk, kAcceptAll + "x");

  // 32 0D 0A 31 0D 0A 31 34 0D 0A 22 41 3A 22 0D 0A 31 0D 0A 30 0D 0A 30 0D 0A
  ASSERT_EQ(defaultSetupDat().size(), 25u);
  EXPECT_EQ(disk.read("SETUP.dat"), defaultSetupDat());
  EXPECT_EQ(disk.read("go.bat"), "ECHO OFF\r\nPICKER7\r\n");
  // The settings file is closed before go.bat is opened.
  EXPECT_EQ(result.eventsStartingWith("open "),
            (Lines{"open SETUP.dat read failed", "open SETUP.dat write ok", "open go.bat write ok"}));
  // One tone for each answering key; the key that closes the last screen sounds nothing.
  EXPECT_EQ(result.eventsStartingWith("tone "), Lines(6, "tone 1000 1"));
  EXPECT_EQ(result.eventsStartingWith("caps "), (Lines{"caps on", "caps off"}));
  EXPECT_EQ(result.eventsStartingWith("end "), Lines{"end setup"});
  EXPECT_TRUE(blankScreen(result.screen));
  EXPECT_EQ(result.screen.mode(), kTextMode);
}

struct CarriedCase {
  const char* name;
  SetupDat stored;
  SetupDat written;  // after Enter at everything, on EGA
};

std::ostream& operator<<(std::ostream& os, const CarriedCase& c) { return os << c.name; }

class CarriedValues : public ::testing::TestWithParam<CarriedCase> {};

TEST_P(CarriedValues, ConfirmedSetupWritesThemBack) {
  TempDisk disk;
  disk.write("SETUP.dat", GetParam().stored.text());
  runSetup(disk, kAcceptAll);
  EXPECT_EQ(disk.read("SETUP.dat"), GetParam().written.text());
}

INSTANTIATE_TEST_SUITE_P(
    SetupFlow, CarriedValues,
    ::testing::Values(
        // The stored CGA gives way to the probe's EGA; drive and flag are carried as read.
        CarriedCase{"driveAndFlag", {"1", "0", "3", "\"B:\"", "0", "1", "1"}, {"2", "0", "3", "\"B:\"", "0", "1", "1"}},
        CarriedCase{"unquotedDrive", {.driveSpec = "B:"}, {.driveSpec = "\"B:\""}},
        // Answers other than 0 and 1 start on No; a colour out of range stays as it is.
        CarriedCase{"oddValues",
                    {.sound = "-1", .highlightColor = "20", .mouse = "2", .metric = "7"},
                    {.sound = "0", .highlightColor = "20"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetupFlow, SixLineSettingsFileStopsBeforeTheFirstQuestion) {
  TempDisk disk;
  const std::string sixLines = SetupDat{}.firstLines(6);
  disk.write("SETUP.dat", sixLines);
  const RunResult result = runSetup(disk, kAcceptAll);

  const Lines fatal = result.eventsStartingWith("fatal ");
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_NE(fatal[0].find("SETUP.dat"), std::string::npos) << fatal[0];
  EXPECT_TRUE(result.eventsStartingWith("tone ").empty());
  // Caps Lock is left alone; the question screen's text mode never came.
  EXPECT_TRUE(result.eventsStartingWith("caps ").empty());
  EXPECT_EQ(result.screen.mode(), kCgaMode);
  EXPECT_EQ(disk.read("SETUP.dat"), sixLines);
  EXPECT_FALSE(disk.read("go.bat"));
}

TEST(SetupFlow, NoAtConfirmationAsksAgainFromThisPassAnswers) {
  TempDisk disk;
  // CGA, mouse, no sound, metric, colour 12; No; then Enter through the second pass.
  const RunResult result = runSetup(disk, "cyny{Down}{Down}{Enter}n" + kAcceptAll);

  // The monitor starts again on the probe (EGA); the rest on the first pass's answers.
  EXPECT_EQ(disk.read("SETUP.dat"),
            (SetupDat{.sound = "0", .highlightColor = "12", .mouse = "1", .metric = "1"}.text()));
  EXPECT_EQ(disk.read("go.bat"), "ECHO OFF\r\nMCURSOR H1 V1\r\nPICKER7\r\n");
  // Nothing was written after the first pass, and the file was not read again.
  EXPECT_EQ(result.eventsStartingWith("open "),
            (Lines{"open SETUP.dat read failed", "open SETUP.dat write ok", "open go.bat write ok"}));
}

struct EscCase {
  const char* stage;
  std::string keys;
};

std::ostream& operator<<(std::ostream& os, const EscCase& c) { return os << c.stage; }

class EscapeFrom : public ::testing::TestWithParam<EscCase> {};

TEST_P(EscapeFrom, LeavesBothFilesAsTheyWere) {
  const std::string oldSettings = SetupDat{"0", "0", "3", "\"B:\"", "0", "1", "1"}.text();
  const std::string oldBatch = "ECHO OFF\r\nOLD\r\n";

  for (const bool filesThere : {true, false}) {
    SCOPED_TRACE(filesThere ? "with old files" : "without files");
    TempDisk disk;
    if (filesThere) {
      disk.write("SETUP.dat", oldSettings);
      disk.write("go.bat", oldBatch);
    }
    const RunResult result = runSetup(disk, GetParam().keys);

    EXPECT_EQ(disk.read("SETUP.dat"), filesThere ? std::optional(oldSettings) : std::nullopt);
    EXPECT_EQ(disk.read("go.bat"), filesThere ? std::optional(oldBatch) : std::nullopt);
    for (const std::string& open : result.eventsStartingWith("open "))
      EXPECT_EQ(open.find(" write "), std::string::npos);
    EXPECT_EQ(result.eventsStartingWith("caps ").back(), "caps off");
    EXPECT_EQ(result.eventsStartingWith("end "), Lines{"end setup"});
    EXPECT_TRUE(blankScreen(result.screen));
  }
}

INSTANTIATE_TEST_SUITE_P(SetupFlow, EscapeFrom,
                         ::testing::Values(EscCase{"monitor", "{Esc}"}, EscCase{"mouse", "{Enter}{Esc}"},
                                           EscCase{"soundAfterMouse", "{Enter}y{Esc}"},
                                           EscCase{"units", repeat("{Enter}", 3) + "{Esc}"},
                                           EscCase{"pickerAfterChange", repeat("{Enter}", 4) + "{Up}{Esc}"},
                                           EscCase{"confirmation", repeat("{Enter}", 5) + "{Esc}"},
                                           EscCase{"secondPass", repeat("{Enter}", 5) + "n{Enter}{Esc}"}),
                         [](const auto& info) { return std::string(info.param.stage); });

TEST(SetupFlow, CapsLockKeySwitchesCapitalsOffUntilTheNextPass) {
  TempDisk disk;
  // Caps Lock pressed at the mouse question; "y" still answers; No sends a second pass.
  const RunResult result = runSetup(disk, "{Enter}{CapsLock}y{Enter}{Enter}{Enter}n" + repeat("{Enter}", 5) + "yx");

  EXPECT_EQ(result.eventsStartingWith("caps "), (Lines{"caps on", "caps off", "caps on", "caps off"}));
  EXPECT_EQ(disk.read("SETUP.dat"), SetupDat{.mouse = "1"}.text());
}

TEST(SetupFlow, TonesAreOneTickWhateverTheSoundSetting) {
  TempDisk disk;
  disk.write("SETUP.dat", SetupDat{.sound = "0"}.text());
  // Monitor: Down, ignored Left, Enter. Mouse: Left, Right (cursor keys: two ticks),
  // ignored Up. Picker: a letter and a cursor key sound too.
  const RunResult result = runSetup(disk, "{Down}{Left}{Enter}{Left}{Right}{Up}{Enter}{Enter}{Enter}x{Up}{Enter}yx");

  const std::vector<double> lengths{1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(result.tones.segments.size(), lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_EQ(result.tones.segments[i].frequencyHz, 1000) << "tone " << i;
    EXPECT_DOUBLE_EQ(result.tones.segments[i].lengthTicks, lengths[i]) << "tone " << i;
  }
}

// The two files are put in place together: a go.bat that cannot be replaced stops setup
// with the old settings file still there, and no new file left beside it.
TEST(SetupFlow, UnwritableGoBatStopsAndReplacesNeither) {
  const std::string oldSettings = SetupDat{"1", "0", "3", "\"B:\"", "0", "1", "1"}.text();
  const std::pair<const char*, std::function<void(const TempDisk&)>> cases[] = {
      {"folder", [](const TempDisk& disk) { std::filesystem::create_directory(disk.path() / "go.bat"); }},
      {"readOnly",
       [](const TempDisk& disk) {
         disk.write("GO.BAT", "ECHO OFF\r\nPICKER7\r\n");
         std::filesystem::permissions(disk.path() / "GO.BAT", std::filesystem::perms::owner_read);
       }},
  };
  for (const auto& [name, makeGoBat] : cases) {
    TempDisk disk;
    disk.write("SETUP.dat", oldSettings);
    makeGoBat(disk);
    const RunResult result = runSetup(disk, kAcceptAll + "x");

    EXPECT_EQ(disk.read("SETUP.dat"), oldSettings) << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.path()), {}), 2) << name;
    EXPECT_EQ(result.eventsStartingWith("open "),
              (Lines{"open SETUP.dat read ok", "open SETUP.dat write ok", "open go.bat write failed"}))
        << name;
    const Lines fatal = result.eventsStartingWith("fatal ");
    ASSERT_EQ(fatal.size(), 1u) << name;
    EXPECT_NE(fatal[0].find("go.bat"), std::string::npos) << fatal[0];
    // A fatal report leaves Caps Lock on, and no closing message is shown.
    EXPECT_EQ(result.eventsStartingWith("caps "), Lines{"caps on"}) << name;
    EXPECT_NE(textAt(result.screen, 17, 5, 12), "You are now ") << name;
  }
}

// The string line keeps nothing escaped: a drive designator the file cannot hold is
// refused on confirming, before either file is touched.
TEST(SetupFlow, DriveTheFileCannotHoldStopsBeforeWriting) {
  const std::pair<const char*, std::string> drives[] = {
      {"quote", "A\"B:"},  // unquoted, so the quote is part of it
      {"crlf", "\"A:\r\nB:\""},
      {"lf", "\"A:\nB:\""},
  };
  for (const auto& [name, drive] : drives) {
    TempDisk disk;
    const std::string stored = SetupDat{.driveSpec = drive}.text();
    disk.write("SETUP.dat", stored);
    const RunResult result = runSetup(disk, kAcceptAll + "x");

    EXPECT_EQ(disk.read("SETUP.dat"), stored) << name;
    EXPECT_FALSE(disk.read("go.bat")) << name;
    EXPECT_EQ(result.eventsStartingWith("open "), Lines{"open SETUP.dat read ok"}) << name;
    const Lines fatal = result.eventsStartingWith("fatal setup ");
    ASSERT_EQ(fatal.size(), 1u) << name;
    EXPECT_NE(fatal[0].find("drive designator"), std::string::npos) << fatal[0];
  }
}

// Only bit 6 of the keyboard flag byte is setup's: on at the questions, off at the exit.
TEST(SetupFlow, CapsLockChangesOnlyItsOwnBit) {
  for (const int flags : {0x21, 0x63}) {
    TempDisk disk;
    HeadlessFrontEnd frontEnd;
    MachineConfig config;
    config.disk = disk.path();
    config.biosBytes = {{0x17, flags}};
    config.keys = KeyScript::parse("{Enter}{Esc}");
    Machine machine(config, frontEnd);
    int flagsAtQuestion = -1;
    machine.install("setup", [&](Machine& m, const std::optional<ChainData>& block) {
      Runtime rt(m, block);
      setupProgram(rt);
    });
    // Looked at while the mouse question waits for its key.
    machine.bios().onCapsChange([&](bool on) {
      if (on) flagsAtQuestion = machine.bios().peek(0x17);
    });
    try {
      machine.runProgram("setup");
    } catch (const PowerOff&) {
    }
    if ((flags & 0x40) == 0) {
      EXPECT_EQ(flagsAtQuestion, flags | 0x40);
    }
    EXPECT_EQ(machine.bios().peek(0x17), flags & 0xBF);
  }
}

}  // namespace
}  // namespace quirk::test
