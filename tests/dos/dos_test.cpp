// The prompt, the go.bat runner and the activity stand-ins around the two programs.
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "common/runtime.h"
#include "dos/activities.h"
#include "menu/activities.h"
#include "tests/support/boot.h"

namespace quirk {
namespace {

using test::RunResult;
using test::TempDisk;

const std::string kHerculesWithMouse = test::SetupDat{.monitor = "0", .mouse = "1"}.text();
const std::string kSixLineBatch = "ECHO OFF\r\nMCURSOR H1 V1\r\nHINIT\r\nHON\r\nPICKER7\r\nHOFF\r\n";

using test::boot;

TEST(GoBatch, RunsEachLineInOrderWithHoffAfterTheMenu) {
  TempDisk disk;
  disk.write("setup.dat", kHerculesWithMouse);
  disk.write("GO.BAT", kSixLineBatch);
  const RunResult run = boot(disk, "go", "xx{Esc}");
  EXPECT_EQ(run.eventsStartingWith("run"),
            (std::vector<std::string>{"run go", "run ECHO OFF", "run MCURSOR H1 V1", "run HINIT", "run HON",
                                      "run PICKER7", "run HOFF"}));
  const auto events = run.events();
  const auto end = std::find(events.begin(), events.end(), "end PICKER7");
  const auto hoff = std::find(events.begin(), events.end(), "run HOFF");
  EXPECT_LT(end, hoff);
}

TEST(GoBatch, WithoutACommandTheDiskStartsWithGoWhenThereIsAGoBat) {
  TempDisk disk;
  disk.write("setup.dat", kHerculesWithMouse);
  disk.write("go.bat", "ECHO OFF\r\nPICKER7\r\n");
  EXPECT_EQ(boot(disk, "", "").eventsStartingWith("run").front(), "run GO");

  TempDisk bare;
  EXPECT_EQ(boot(bare, "", "").eventsStartingWith("run").front(), "run PICKER7");
}

TEST(GoBatch, ABatchNamingGoStartsAgainInsteadOfNesting) {
  TempDisk disk;
  disk.write("setup.dat", kHerculesWithMouse);
  disk.write("go.bat", "ECHO OFF\r\nPICKER7\r\nGO\r\nHOFF\r\n");
  // Twice through the menu: Esc ends it, the batch hands over to itself, and the lines
  // after GO never run.
  const RunResult run = boot(disk, "GO", "xx{Esc}xx{Esc}");
  EXPECT_EQ(run.eventsStartingWith("run"), (std::vector<std::string>{"run GO", "run ECHO OFF", "run PICKER7", "run GO",
                                                                     "run ECHO OFF", "run PICKER7", "run GO"}));
  EXPECT_EQ(run.events().back(), "poweroff");
}

struct BatchCase {
  const char* name;
  std::string batch;
  std::vector<std::string> runs;  // after "run GO"
};

void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.name; }

class BatchLines : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchLines, EndAtEveryLineEndAndCtrlZEndsTheFile) {
  TempDisk disk;
  disk.write("go.bat", GetParam().batch);
  std::vector<std::string> runs = boot(disk, "GO", "").eventsStartingWith("run");
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.front(), "run GO");
  runs.erase(runs.begin());
  EXPECT_EQ(runs, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    GoBatch, BatchLines,
    ::testing::Values(BatchCase{"crLf", "ECHO OFF\r\nHINIT\r\nHON\r\n", {"run ECHO OFF", "run HINIT", "run HON"}},
                      BatchCase{"lf", "ECHO OFF\nHINIT\nHON", {"run ECHO OFF", "run HINIT", "run HON"}},
                      BatchCase{"loneCr", "ECHO OFF\rHINIT\rHON\r", {"run ECHO OFF", "run HINIT", "run HON"}},
                      BatchCase{"mixed", "ECHO OFF\n\rHINIT\r\n\r\nHON", {"run ECHO OFF", "run HINIT", "run HON"}},
                      BatchCase{"ctrlZEnds", "ECHO OFF\r\nHINIT\x1a\r\nHON\r\n", {"run ECHO OFF", "run HINIT"}},
                      BatchCase{"ctrlZAfterTheLastLine", "HON\r\n\x1a", {"run HON"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A go.bat that starts itself again, or a program that fails at once, with keys left in
// the script: nothing polls the keyboard, so a headless run would never end.
TEST(GoBatch, ALoopThatNeverAsksForAKeyEndsTheRun) {
  for (const std::string& settings : {kHerculesWithMouse, std::string("garbage\r\n")}) {
    TempDisk disk;
    disk.write("setup.dat", settings);
    disk.write("go.bat", settings == kHerculesWithMouse ? "CLS\r\nGO\r\n" : "PICKER7\r\nGO\r\n");
    const RunResult run = boot(disk, "GO", "x");
    const std::vector<std::string> fatal = run.eventsStartingWith("fatal");
    ASSERT_FALSE(fatal.empty());
    EXPECT_EQ(fatal.back().substr(fatal.back().find(' ', 6)), " Stopped after 10000 runs without a key");
    EXPECT_EQ(run.events().back(), "poweroff");
    EXPECT_EQ(run.eventsStartingWith("run").size(), 10000u);
  }
}

TEST(Prompt, GoWithoutGoBatAndUnknownCommandsAnswerBadCommand) {
  TempDisk disk;
  const RunResult run = boot(disk, "GO", "format{Enter}", false);
  EXPECT_EQ(run.row(1), "Bad command or file name                ");
  EXPECT_EQ(run.row(2).substr(0, 8), "A>format");
  EXPECT_EQ(run.row(3), "Bad command or file name                ");
  EXPECT_EQ(run.row(4).substr(0, 3), "A> ");
}

TEST(Prompt, ExitPowersOffAndClsClears) {
  TempDisk disk;
  const RunResult run = boot(disk, "GO", "cls{Enter}exit{Enter}{pause 100}x", false);
  EXPECT_EQ(run.row(1).substr(0, 6), "A>exit");
  EXPECT_EQ(run.events().back(), "poweroff");
  EXPECT_EQ(run.eventsStartingWith("run").back(), "run exit");
}

// Backspace goes back across the row the line wrapped onto, as the command it takes a
// character from.
TEST(Prompt, BackspaceCrossesAWrappedRow) {
  TempDisk disk;
  const std::string typed(39, 'a');  // after "A>", one character onto the second row
  for (const auto& [backspaces, shown] : std::vector<std::pair<int, std::size_t>>{{1, 38}, {2, 37}, {3, 36}}) {
    std::string keys = typed;
    for (int i = 0; i < backspaces; ++i) keys += "{Backspace}";
    const RunResult editing = boot(disk, "CLS", keys, false);
    EXPECT_EQ(editing.row(1), "A>" + std::string(shown, 'a') + std::string(38 - shown, ' ')) << backspaces;
    EXPECT_EQ(editing.row(2), std::string(40, ' ')) << backspaces;
    // Where the next character goes: after the last one, or the second row's start when the first is full.
    const bool full = shown == 38;
    EXPECT_EQ(editing.screen.cursorRow(), full ? 2 : 1) << backspaces;
    EXPECT_EQ(editing.screen.cursorColumn(), full ? 1 : 3 + static_cast<int>(shown)) << backspaces;

    const RunResult entered = boot(disk, "CLS", keys + "{Enter}", false);
    EXPECT_EQ(entered.eventsStartingWith("run a"), std::vector<std::string>{"run " + std::string(shown, 'a')});
  }
}

// Esc cancels the line as DOS's prompt did: a backslash, a new row, and the line empty.
TEST(Prompt, EscCancelsTheLine) {
  TempDisk disk;
  const RunResult run = boot(disk, "CLS", "TYPE X{Esc}{Backspace}DIR{Enter}", false);
  EXPECT_EQ(run.eventsStartingWith("run"), (std::vector<std::string>{"run CLS", "run DIR"}));
  EXPECT_EQ(run.row(1).substr(0, 9), "A>TYPE X\\");
  EXPECT_EQ(run.row(2).substr(0, 4), "DIR ");
  EXPECT_EQ(run.row(3).substr(0, 31), " Volume in drive A has no label");
}

struct LineCase {
  const char* name;
  std::string keys;  // typed at the prompt, then Enter
  std::string line;  // the line the prompt runs
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class PromptLine : public ::testing::TestWithParam<LineCase> {};

// A line holds 120 characters; what is typed beyond them is dropped, and a Backspace
// at the limit makes room for one more.
TEST_P(PromptLine, HoldsAHundredAndTwentyCharacters) {
  TempDisk disk;
  const RunResult run = boot(disk, "CLS", GetParam().keys + "{Enter}", false);
  EXPECT_EQ(run.eventsStartingWith("run"), (std::vector<std::string>{"run CLS", "run " + GetParam().line}));
}

INSTANTIATE_TEST_SUITE_P(Prompt, PromptLine,
                         ::testing::Values(LineCase{"justFits", std::string(120, 'x'), std::string(120, 'x')},
                                           LineCase{"oneTooMany", std::string(121, 'x'), std::string(120, 'x')},
                                           LineCase{"manyTooMany", std::string(200, 'x'), std::string(120, 'x')},
                                           LineCase{"backspaceAtTheLimit", std::string(121, 'x') + "{Backspace}y",
                                                    std::string(119, 'x') + "y"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Activity, ShowsTheSettingsAndChainsBackWithTheBlockUnchanged) {
  TempDisk disk;
  disk.write("setup.dat", "1\r\n0\r\n9\r\n\"B:\"\r\n0\r\n0\r\n1\r\n");
  const RunResult shown = boot(disk, "PICKER7", "xxo");
  EXPECT_EQ(shown.row(3).substr(0, 22), "    Activity 2: Optics");
  EXPECT_EQ(shown.row(10).substr(0, 23), "    Drive:           B:");
  EXPECT_EQ(shown.screen.cell(3, 5), (Cell{'A', 15, 1}));

  const RunResult back = boot(disk, "PICKER7", "xxo{Enter}");
  const std::string block = "lastChoice=2 monitor=1 sound=0 highlightColor=9 driveSpec=\"B:\" extraFlag=0 metric=1";
  EXPECT_EQ(back.eventsStartingWith("chain"),
            (std::vector<std::string>{"chain p2 " + block, "chain PICKER7 " + block}));
}

// A number the activities table has no row for is the run-time's fatal error, not a
// title read from beyond the table; the last row is a row like the others.
TEST(Activity, ANumberOutsideTheTableIsAFatalError) {
  const int count = static_cast<int>(kActivities.size());
  for (const int number : {0, -1, count + 1}) {
    TempDisk disk;
    const RunResult run = test::runProgram(disk, "", [number](Runtime& rt) { activityProgram(rt, number); });
    EXPECT_EQ(run.eventsStartingWith("fatal"),
              std::vector<std::string>{"fatal TEST No activity " + std::to_string(number) + " on this disk"});
  }
  TempDisk disk;
  const RunResult last = test::runProgram(disk, "", [count](Runtime& rt) { activityProgram(rt, count); });
  EXPECT_TRUE(last.eventsStartingWith("fatal").empty());
  const std::string title = "    Activity " + std::to_string(count) + ": " + std::string(kActivities.back().title);
  EXPECT_EQ(last.row(3).substr(0, title.size()), title);
}

// --- The prompt's file commands --------------------------------------------------------

// Sets the file's time to a moment of the host's local time.
void setLocalTime(const TempDisk& disk, const std::string& name, int year, int month, int day, int hour, int minute) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_isdst = -1;
  const utimbuf times{std::mktime(&when), std::mktime(&when)};
  ASSERT_EQ(::utime((disk.path() / name).c_str(), &times), 0);
}

// The rows of the screen from the first, without their trailing blanks, up to the
// first blank row after some text.
std::vector<std::string> shownRows(const RunResult& run) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) {
    std::string text = run.row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(Prompt, DirListsTheDisksFilesAsDosDid) {
  TempDisk disk;
  disk.write("setup.dat", kHerculesWithMouse);
  disk.write("GO.BAT", "ECHO OFF\r\nPICKER7\r\n");
  disk.write("readme", "");
  disk.write(".hidden", "x");
  std::filesystem::create_directory(disk.path() / "folder");
  setLocalTime(disk, "setup.dat", 1994, 12, 1, 13, 30);
  setLocalTime(disk, "GO.BAT", 1994, 3, 17, 9, 5);
  setLocalTime(disk, "readme", 2001, 1, 2, 0, 7);
  const std::vector<std::string> rows = shownRows(boot(disk, "DIR", ""));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 6),
            (std::vector<std::string>{
                " Volume in drive A has no label", " Directory of  A:\\", "", "GO       BAT       19   3-17-94   9:05a",
                "README              0   1-02-01  12:07a", "SETUP    DAT       25  12-01-94   1:30p"}));
  EXPECT_EQ(rows[6].substr(0, 18), "        3 File(s) ");
  EXPECT_EQ(rows[6].substr(rows[6].size() - 11), " bytes free");
}

// The host's time zone for the scope; the old one is put back after it.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

struct DirTimeCase {
  const char* name;
  std::time_t modified;  // seconds since 1970, UTC
  const char* shown;     // DIR's date and time for it under TZ=UTC
};

void PrintTo(const DirTimeCase& c, std::ostream* out) { *out << c.name; }

class DirTimes : public ::testing::TestWithParam<DirTimeCase> {};

// The hours of a twelve-hour clock: midnight's hour is 12a, noon's 12p.
TEST_P(DirTimes, ShowTheFilesTimeOnATwelveHourClock) {
  const ScopedTimeZone utc("UTC");
  TempDisk disk;
  disk.write("file", "");
  const utimbuf times{GetParam().modified, GetParam().modified};
  ASSERT_EQ(::utime((disk.path() / "file").c_str(), &times), 0);
  const std::vector<std::string> rows = shownRows(boot(disk, "DIR", ""));
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[3], std::string("FILE                0") + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Prompt, DirTimes,
                         ::testing::Values(DirTimeCase{"morning", 763895100, "   3-17-94   9:05a"},
                                           DirTimeCase{"noon", 786283200, "  12-01-94  12:00p"},
                                           DirTimeCase{"pastMidnight", 978394020, "   1-02-01  12:07a"},
                                           DirTimeCase{"lastMinuteOfTheMorning", 951825540, "   2-29-00  11:59a"},
                                           DirTimeCase{"lastMinuteOfNoon", 1720097940, "   7-04-24  12:59p"},
                                           DirTimeCase{"oneInTheAfternoon", 1286715600, "  10-10-10   1:00p"},
                                           DirTimeCase{"lastMinuteOfTheDay", 946684740, "  12-31-99  11:59p"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FileCommandCase {
  const char* name;
  std::string line;
  std::vector<std::string> rows;  // the screen's rows after the command
  std::vector<std::string> left;  // the files left on the disk, in DIR's order
};

void PrintTo(const FileCommandCase& c, std::ostream* out) { *out << c.line; }

class FileCommands : public ::testing::TestWithParam<FileCommandCase> {};

// The disk: SETUP.DAT, notes.txt and a folder; beside the disk folder a file that no
// name may reach, which a line names as BESIDE.
TEST_P(FileCommands, WorkOnTheDiskFolderOnly) {
  TempDisk disk;
  disk.write("SETUP.DAT", kHerculesWithMouse);
  disk.write("notes.txt", "one\r\ntwo\tthree\nfour\rfive\x1alost");
  std::filesystem::create_directory(disk.path() / "folder");
  const std::string besideName = disk.path().filename().string() + "-beside";
  const std::filesystem::path beside = disk.path().parent_path() / besideName;
  std::ofstream(beside) << "x";

  std::string line = GetParam().line;
  if (const std::size_t at = line.find("BESIDE"); at != std::string::npos) line.replace(at, 6, besideName);
  EXPECT_EQ(shownRows(boot(disk, line, "")), GetParam().rows);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    if (entry.is_regular_file()) left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, GetParam().left);
  EXPECT_TRUE(std::filesystem::exists(beside));
  std::filesystem::remove(beside);
}

const std::vector<std::string> kBoth = {"SETUP.DAT", "notes.txt"};

INSTANTIATE_TEST_SUITE_P(
    Prompt, FileCommands,
    ::testing::Values(FileCommandCase{"typeShowsTheLinesUpToCtrlZ",
                                      "TYPE NOTES.TXT",
                                      {"one", "two     three", "four", "five"},
                                      kBoth},
                      FileCommandCase{"typeAMissingFile", "type nothing.txt", {"File not found"}, kBoth},
                      FileCommandCase{"typeWithoutAName", "TYPE", {"Required parameter missing"}, kBoth},
                      FileCommandCase{"typeAFolder", "TYPE folder", {"File not found"}, kBoth},
                      FileCommandCase{"delRemovesInAnyCase", "DEL setup.dat", {}, {"notes.txt"}},
                      FileCommandCase{"eraseIsDel", "erase Notes.Txt", {}, {"SETUP.DAT"}},
                      FileCommandCase{"delAMissingFile", "DEL GO.BAT", {"File not found"}, kBoth},
                      FileCommandCase{"delAFolder", "DEL folder", {"File not found"}, kBoth},
                      FileCommandCase{"delTwoNames", "DEL SETUP.DAT NOTES.TXT", {"Too many parameters"}, kBoth},
                      FileCommandCase{"delNoWildcards", "DEL *.*", {"File not found"}, kBoth},
                      FileCommandCase{"delNoPaths", "DEL ../BESIDE", {"File not found"}, kBoth},
                      FileCommandCase{"typeNoPaths", "TYPE ../BESIDE", {"File not found"}, kBoth},
                      FileCommandCase{"dirNothingMatches",
                                      "DIR GO",
                                      {" Volume in drive A has no label", " Directory of  A:\\", "", "File not found"},
                                      kBoth}),
    [](const auto& info) { return std::string(info.param.name); });

// Links placed in the folder on the host (a disk unpacked or shared from elsewhere) that
// lead out of it are as missing files; those that stay inside are the file they lead to.
TEST(Prompt, FileCommandsDoNotFollowLinksOutOfTheDisk) {
  TempDisk disk;
  const std::filesystem::path beside = disk.path().parent_path() / (disk.path().filename().string() + "-beside");
  std::ofstream(beside) << "secret";
  disk.write("notes.txt", "notes");
  std::filesystem::create_symlink(beside, disk.path() / "sh.txt");
  std::filesystem::create_symlink("/proc/self/environ", disk.path() / "env.txt");
  std::filesystem::create_symlink("../" + beside.filename().string(), disk.path() / "up.txt");
  std::filesystem::create_symlink("notes.txt", disk.path() / "same.txt");
  setLocalTime(disk, "notes.txt", 1994, 3, 17, 9, 5);

  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"TYPE SH.TXT", {"File not found"}},
      {"TYPE ENV.TXT", {"File not found"}},
      {"TYPE up.txt", {"File not found"}},
      {"TYPE SAME.TXT", {"notes"}},
      {"DEL sh.txt", {"File not found"}},
      {"DIR *.TXT",
       {" Volume in drive A has no label", " Directory of  A:\\", "", "NOTES    TXT        5   3-17-94   9:05a",
        "SAME     TXT        5   3-17-94   9:05a"}},
  };
  for (const auto& [line, rows] : cases) {
    std::vector<std::string> shown = shownRows(boot(disk, line, ""));
    if (line.rfind("DIR", 0) == 0 && shown.size() == rows.size() + 1) shown.pop_back();  // the count and bytes free
    EXPECT_EQ(shown, rows) << line;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(disk.path() / "sh.txt"));
  EXPECT_EQ(test::slurp(beside), "secret");
  std::filesystem::remove(beside);
}

// The settings and go.bat through a link out of the disk: a failed opening, so the menu
// runs setup and setup starts from its own values, and the disk starts with PICKER7.
TEST(DiskLinks, SettingsAndGoBatOutOfTheDiskAreNotThere) {
  TempDisk disk;
  const std::filesystem::path settings = disk.path().parent_path() / (disk.path().filename().string() + "-settings");
  const std::filesystem::path batch = disk.path().parent_path() / (disk.path().filename().string() + "-batch");
  const std::string outside = "0\r\n0\r\n3\r\n\"Z:\"\r\n0\r\n1\r\n1\r\n";
  std::ofstream(settings, std::ios::binary) << outside;
  std::ofstream(batch, std::ios::binary) << kSixLineBatch;
  std::filesystem::create_symlink(settings, disk.path() / "setup.dat");
  std::filesystem::create_symlink(batch, disk.path() / "GO.BAT");

  const RunResult started = boot(disk, "", "x");
  EXPECT_EQ(started.eventsStartingWith("run"), (std::vector<std::string>{"run PICKER7"}));
  EXPECT_EQ(started.eventsStartingWith("open"),
            (std::vector<std::string>{"open setup.dat read failed", "open SETUP.dat read failed"}));
  EXPECT_EQ(started.eventsStartingWith("chain"), (std::vector<std::string>{"chain setup"}));
  EXPECT_NE(boot(disk, "GO", "").dump.find("Bad command or file name"), std::string::npos);

  // Setup's start values, confirmed: the links are replaced, the files they led to kept.
  boot(disk, "SETUP", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}x");
  EXPECT_EQ(disk.read("setup.dat"), "2\r\n1\r\n14\r\n\"A:\"\r\n1\r\n0\r\n0\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(disk.path() / "GO.BAT"));
  EXPECT_EQ(test::slurp(settings), outside);
  EXPECT_EQ(test::slurp(batch), kSixLineBatch);
  std::filesystem::remove(settings);
  std::filesystem::remove(batch);
}

TEST(Prompt, DelOfAReadOnlyFileAnswersAccessDenied) {
  TempDisk disk;
  disk.write("GO.BAT", "ECHO OFF\r\nPICKER7\r\n");
  std::filesystem::permissions(disk.path() / "GO.BAT",
                               std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  for (const char* line : {"DEL GO.BAT", "ERASE go.bat"}) {
    EXPECT_EQ(shownRows(boot(disk, line, "")), std::vector<std::string>{"Access denied"}) << line;
  }
  EXPECT_EQ(disk.read("GO.BAT"), "ECHO OFF\r\nPICKER7\r\n");
}

TEST(Prompt, DirTakesAPatternAsDosDid) {
  TempDisk disk;
  disk.write("SETUP.DAT", kHerculesWithMouse);
  disk.write("notes.txt", "");
  disk.write("setup", "");
  for (const char* pattern : {"*.DAT", "?etup.da?", "SETUP.D*"}) {
    const std::vector<std::string> rows = shownRows(boot(disk, std::string("DIR ") + pattern, ""));
    ASSERT_EQ(rows.size(), 5u) << pattern;
    EXPECT_EQ(rows[3].substr(0, 21), "SETUP    DAT       25") << pattern;
  }
  // Without an extension a pattern stands for every extension.
  EXPECT_EQ(shownRows(boot(disk, "DIR setup", "")).size(), 6u);
}

TEST(Prompt, ABadSettingsFileIsMendedAtThePromptAsTheReportSays) {
  TempDisk disk;
  disk.write("setup.dat", "garbage\r\n");
  // The menu stops; at the prompt the file goes, and setup makes a new one: Enter at
  // its four questions, the picker and "Is this correct?", then its closing key.
  const RunResult run =
      boot(disk, "PICKER7", "del setup.dat{Enter}setup{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}x", false);
  EXPECT_EQ(run.eventsStartingWith("fatal"),
            (std::vector<std::string>{"fatal PICKER7 setup.dat, line 1: \\\"garbage\\\" is not a number. Type DEL "
                                      "SETUP.DAT at the A> prompt, then SETUP."}));
  EXPECT_EQ(disk.read("SETUP.dat"), test::defaultSetupDat());
}

}  // namespace
}  // namespace quirk
