/*
 * Drives the setup program with scripted keys through its questions and the colour picker to the
 * confirmation, then checks what the answer does to the screen and the disk. A yes writes the
 * files and stops at a closing message, while a no goes back to the questions. Each run starts on
 * its own temporary disk, so a file found afterwards was either put there by the test or written
 * by setup.
 */
#include "tests/setup/setuptest.h"

namespace quirk::test {
namespace {

using Lines = std::vector<std::string>;

struct BatchCase {
  const char* name;
  // The letters need no Enter. For units, y picks metric: "hnny" is Hercules, no mouse, sound off,
  // metric.
  std::string answers;  // monitor hotkey, then mouse, sound and units letters
  std::string batch;
  Lines summary;  // rows 9 to 12
};

std::ostream& operator<<(std::ostream& os, const BatchCase& c) { return os << c.name; }

class LauncherBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(LauncherBatch, FollowsMonitorAndMouse) {
  const BatchCase& c = GetParam();
  TempDisk disk;
  // The old file is 70 bytes and the longest expected batch 52, so an overwrite that left the old
  // tail behind would fail the comparison.
  disk.write("go.bat", "ECHO OFF\r\nOLD LINE\r\nOLD LINE\r\nOLD LINE\r\nOLD LINE\r\nOLD LINE\r\nOLD LINE\r\n");
  // Y answers "Is this correct?" without Enter; the run stops at the closing message.
  const RunResult result = runSetup(disk, c.answers + "{Enter}y");

  EXPECT_EQ(disk.read("go.bat"), c.batch);
  for (int i = 0; i < 4; ++i) {
    const std::string& line = c.summary[static_cast<std::size_t>(i)];
    // Reads one column past the text, so a longer line or a leftover character there fails.
    EXPECT_EQ(textAt(result.screen, 9 + i, 5, static_cast<int>(line.size()) + 1), line + " ");
    EXPECT_TRUE(colorsAt(result.screen, 9 + i, 5, static_cast<int>(line.size()), 15, 0));
  }
}

const Lines kEgaDefaults{"-Enhanced Graphics (EGA) Monitor", "-No Mouse Installed", "-Sound On", "-US (English) Units"};

INSTANTIATE_TEST_SUITE_P(
    Confirmation, LauncherBatch,
    ::testing::Values(
        BatchCase{"herculesWithMouse",
                  "hyyn",
                  "ECHO OFF\r\nMCURSOR H1 V1\r\nHINIT\r\nHON\r\nPICKER7\r\nHOFF\r\n",
                  {"-Hercules Graphics (HGC) Monitor", "-Mouse Installed", "-Sound On", "-US (English) Units"}},
        BatchCase{"herculesNoMouse",
                  "hnny",
                  "ECHO OFF\r\nHINIT\r\nHON\r\nPICKER7\r\nHOFF\r\n",
                  {"-Hercules Graphics (HGC) Monitor", "-No Mouse Installed", "-Sound Off", "-Metric Units"}},
        BatchCase{"cgaWithMouse",
                  "cyyn",
                  "ECHO OFF\r\nMCURSOR H1 V1\r\nPICKER7\r\n",
                  {"-Color Graphics (CGA) Monitor", "-Mouse Installed", "-Sound On", "-US (English) Units"}},
        BatchCase{"egaNoMouse", "enyn", "ECHO OFF\r\nPICKER7\r\n", kEgaDefaults}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Confirmation, NoShowsAFreshQuestionScreenAndWritesNothing) {
  TempDisk disk;
  // Four Enters take the default answers and the fifth accepts the colour.
  const RunResult result = runSetup(disk, repeat("{Enter}", 5) + "n");
  EXPECT_EQ(textAt(result.screen, 5, 5, 30), "What type of monitor are you  ");
  // Row 15 held the confirmation question, so blanks show that it was erased.
  EXPECT_EQ(textAt(result.screen, 15, 5, 20), std::string(20, ' '));
  EXPECT_FALSE(disk.read("SETUP.dat"));
  EXPECT_FALSE(disk.read("go.bat"));
}

TEST(Confirmation, ColorZeroHidesTheNoLetter) {
  TempDisk disk;
  // The default colour 14 steps to 15, then wraps to 0, which the summary shows as 1.
  const RunResult result = runSetup(disk, repeat("{Enter}", 4) + "{Up}{Up}{Enter}");
  EXPECT_EQ(textAt(result.screen, 13, 5, 31), "-Highlight Color 1 (seen below)");
  EXPECT_TRUE(colorsAt(result.screen, 15, 23, 1, 0, 15));  // Y on the bar shows
  EXPECT_TRUE(colorsAt(result.screen, 15, 29, 1, 0, 0));   // N is 0 on 0
}

TEST(Confirmation, KeysTypedWhileWritingAreDiscarded) {
  TempDisk disk;
  // The x arrives at once after the y, before the files are written.
  const RunResult result = runSetup(disk, repeat("{Enter}", 5) + "y{early}x");
  EXPECT_TRUE(disk.read("go.bat"));
  EXPECT_EQ(textAt(result.screen, 21, 8, 25), "Press Any Key To Continue");
  // No end event means the program is still waiting, so the early x did not dismiss the message.
  EXPECT_TRUE(result.eventsStartingWith("end ").empty());
}

}  // namespace
}  // namespace quirk::test
