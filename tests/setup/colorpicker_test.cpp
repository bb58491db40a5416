#include <optional>

#include "tests/setup/setuptest.h"

namespace quirk::test {
namespace {

// Enter at the four questions reaches the picker.
const std::string kToPicker = repeat("{Enter}", 4);

std::string settingsWithColor(int color) { return SetupDat{.highlightColor = std::to_string(color)}.text(); }

// Both sample bars across their 20 columns: the text from column 11, blanks to column
// 29, the H in the colour on the bar's background.
void expectSampleBars(const Screen& screen, const std::string& number, int color) {
  std::string bar = " Highlight Color " + number;
  bar.resize(20, ' ');
  const int shown = ((color % 16) + 16) % 16;
  struct Bar {
    int row;
    int fg;
    int bg;
  };
  for (const Bar b : {Bar{10, 0, 15}, Bar{11, 15, 0}}) {
    SCOPED_TRACE("bar on row " + std::to_string(b.row));
    EXPECT_EQ(textAt(screen, b.row, 10, 20), bar);
    EXPECT_TRUE(colorsAt(screen, b.row, 10, 1, b.fg, b.bg));
    EXPECT_TRUE(colorsAt(screen, b.row, 11, 1, shown, b.bg));
    EXPECT_TRUE(colorsAt(screen, b.row, 12, 18, b.fg, b.bg));
  }
}

struct PickCase {
  const char* name;
  std::optional<int> stored;
  std::string keys;  // at the picker
  int keyCount;
  std::string shown;
  int color;
};

std::ostream& operator<<(std::ostream& os, const PickCase& c) { return os << c.name; }

class ColorPickerKeys : public ::testing::TestWithParam<PickCase> {};

TEST_P(ColorPickerKeys, StepAndWrapTheColor) {
  const PickCase& c = GetParam();
  TempDisk disk;
  if (c.stored) disk.write("SETUP.dat", settingsWithColor(*c.stored));

  const RunResult atPicker = runSetup(disk, kToPicker + c.keys);
  expectSampleBars(atPicker.screen, c.shown, c.color);
  // Every key sounds at the picker.
  EXPECT_EQ(atPicker.eventsStartingWith("tone ").size(), static_cast<std::size_t>(4 + c.keyCount));

  runSetup(disk, kToPicker + c.keys + "{Enter}y");
  EXPECT_EQ(disk.read("SETUP.dat"), settingsWithColor(c.color));
}

INSTANTIATE_TEST_SUITE_P(
    ColorPicker, ColorPickerKeys,
    ::testing::Values(PickCase{"defaultShows15", std::nullopt, "", 0, "15", 14},
                      PickCase{"up", std::nullopt, "{Up}", 1, "16", 15},
                      PickCase{"upWrapsTo0", std::nullopt, "{Up}{Up}", 2, "1", 0},
                      PickCase{"down", std::nullopt, "{Down}", 1, "14", 13},
                      PickCase{"downWrapsTo15", 0, "{Down}", 1, "16", 15},
                      // 10 to 9 leaves no stray 0 behind.
                      PickCase{"downFrom9", 9, "{Down}", 1, "9", 8},
                      PickCase{"otherCursorKeys", std::nullopt, "{Left}{Right}{Home}{End}{PgUp}", 5, "15", 14},
                      PickCase{"lettersAndDigits", std::nullopt, "x5{Tab}", 3, "15", 14},
                      // A stored colour out of range is used as it is until it wraps.
                      PickCase{"stored20", 20, "", 0, "21", 20}, PickCase{"stored20Up", 20, "{Up}", 1, "1", 0},
                      PickCase{"storedMinus3Down", -3, "{Down}", 1, "16", 15}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorPicker, InstructionsAboveTheBars) {
  TempDisk disk;
  const Screen screen = runSetup(disk, kToPicker).screen;
  const std::string arrows{24, 25};
  EXPECT_EQ(textAt(screen, 5, 5, 33), "Choose menu selection highlight  ");
  EXPECT_EQ(textAt(screen, 6, 5, 31), "color. Use cursor keys (" + arrows + ") to ");
  EXPECT_EQ(textAt(screen, 7, 5, 34), "change color. Press <Enter> when  ");
  EXPECT_EQ(textAt(screen, 8, 5, 21), "color is acceptable. ");
  for (int row = 5; row <= 8; ++row) EXPECT_TRUE(colorsAt(screen, row, 5, 20, 11, 0));
}

TEST(ColorPicker, StoredColourOutOfRangeShowsModulo16InTheChoosers) {
  TempDisk disk;
  disk.write("SETUP.dat", settingsWithColor(20));
  const Screen screen = runSetup(disk, "{Enter}").screen;
  EXPECT_EQ(screen.cell(8, 5).fg, 4);    // the H of Hercules, normal look
  EXPECT_EQ(screen.cell(10, 5).fg, 4);   // the E of Enhanced, on the bar
  EXPECT_EQ(screen.cell(15, 32).fg, 4);  // the N of the mouse question
}

}  // namespace
}  // namespace quirk::test
