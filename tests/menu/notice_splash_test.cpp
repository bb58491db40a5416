#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/runtime.h"
#include "frontend/headless/headless.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "menu/logo.h"
#include "menu/picker7.h"
#include "tests/support/boot.h"

namespace quirk::test {
namespace {

std::string settingsFor(const std::string& monitor, const std::string& sound = "1") {
  return SetupDat{.monitor = monitor, .sound = sound}.text();
}

// PICKER7 from a fresh start; the machine powers off at the first key poll after the
// script is used up, which in the splash is its first look for a key between sweeps.
RunResult runPicker(const std::string& monitor, const std::string& keys, const std::string& sound = "1",
                    std::optional<double> clockSeconds = std::nullopt) {
  TempDisk disk;
  disk.write("setup.dat", settingsFor(monitor, sound));
  RunOptions options;
  options.command = "PICKER7";
  options.keys = keys;
  options.clockSeconds = clockSeconds;
  return runHeadless(disk, options);
}

// --- Intro notice -------------------------------------------------------------------------

const std::string kRule = [] {
  std::string rule;
  for (int i = 0; i < 40; ++i) rule += "═";
  return rule;
}();

std::string padded(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

// A row of the colour grid: runs of foregrounds on black, then never-written cells.
std::string colorRow(std::initializer_list<std::pair<char, int>> runs) {
  std::string row;
  for (const auto& [fg, length] : runs) {
    for (int i = 0; i < length; ++i) row += std::string{fg, '0'};
  }
  while (row.size() < 80) row += "70";
  return row;
}

TEST(IntroNotice, RowsAndColoursExactly) {
  const RunResult result = runPicker("2", "");
  ASSERT_EQ(result.screen.mode(), kTextMode);
  const std::vector<std::string> text = {
      kRule,
      padded(""),
      padded("This QUIRKOMATICS disk is being"),
      padded("shared freely with families, schools"),
      padded("and clubs. You may copy it and give it"),
      padded("away, as long as every file stays on"),
      padded("the disk unchanged and nobody is asked"),
      padded("to pay for it. Please do not sell it,"),
      padded("bundle it with anything for sale, or"),
      padded("take out this notice. There is no fee"),
      padded("and no guarantee: have fun with it!"),
      padded(""),
      padded("We encourage sharing QUIRKOMATICS"),
      padded("with other users. We hope you and your"),
      padded("kids enjoy the disk."),
      padded(""),
      padded("        Quirkworks Learning Co."),
      padded("             17 Marble Lane"),
      padded("      Pebbleford Falls, Imaginaria"),
      padded("        Telephone (555) 555-0142"),
      padded(""),
      padded("        Press Any Key To Continue"),
      padded(""),
      kRule,
      padded(""),
  };
  EXPECT_EQ(textRows(result.screen), text);

  // Trailing blanks that were written show in their text's colour.
  const std::vector<std::string> colors = {
      colorRow({{'c', 40}}),
      colorRow({}),
      colorRow({{'b', 5}, {'f', 12}, {'b', 15}}),
      colorRow({{'b', 36}}),
      colorRow({{'b', 38}}),
      colorRow({{'b', 36}}),
      colorRow({{'b', 38}}),
      colorRow({{'b', 37}}),
      colorRow({{'b', 36}}),
      colorRow({{'b', 37}}),
      colorRow({{'b', 35}}),
      colorRow({}),
      colorRow({{'b', 21}, {'f', 13}}),
      colorRow({{'b', 39}}),
      colorRow({{'b', 20}}),
      colorRow({}),
      colorRow({{'f', 31}}),
      colorRow({{'f', 27}}),
      colorRow({{'f', 34}}),
      colorRow({{'f', 32}}),
      colorRow({}),
      colorRow({{'e', 34}}),
      colorRow({}),
      colorRow({{'c', 40}}),
      colorRow({}),
  };
  EXPECT_EQ(colorRows(result.screen), colors);
  EXPECT_TRUE(result.tones.segments.empty());
}

TEST(IntroNotice, OwnWordingFitsTheRowsAndContactLinesAreCentred) {
  const RunResult result = runPicker("2", "");
  for (int row = 4; row <= 11; ++row) {
    const std::string line = result.row(row);
    EXPECT_EQ(line.substr(39), " ") << "terms row " << row << " is longer than 39 characters";
    EXPECT_NE(line.substr(0, 10), std::string(10, ' ')) << row;
  }
  for (int row = 17; row <= 20; ++row) {
    const std::string line = result.row(row);
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t last = line.find_last_not_of(' ');
    ASSERT_NE(first, std::string::npos) << row;
    const int leftMargin = static_cast<int>(first);
    const int rightMargin = 39 - static_cast<int>(last);
    EXPECT_LE(std::abs(leftMargin - rightMargin), 1) << "contact row " << row << ": \"" << line << "\"";
  }
}

TEST(IntroNotice, KeyTypedDuringStartUpDoesNotDismissIt) {
  const RunResult result = runPicker("2", "{early}x");
  EXPECT_EQ(result.screen.mode(), kTextMode);
  EXPECT_EQ(result.row(22), padded("        Press Any Key To Continue"));
  EXPECT_TRUE(result.tones.segments.empty());
  EXPECT_TRUE(result.eventsStartingWith("mode 7").empty());
}

struct DismissCase {
  const char* name;
  const char* keys;
  const char* sound;
  const char* tone;
};

void PrintTo(const DismissCase& c, std::ostream* out) { *out << c.name; }

class NoticeDismissal : public ::testing::TestWithParam<DismissCase> {};

// Any key, a cursor key too, ends the notice with one tick of tone; keys that follow
// before the tone is over are thrown away, so the splash still waits for its own key.
TEST_P(NoticeDismissal, OneToneThenTheSplashWaits) {
  const DismissCase& c = GetParam();
  const RunResult result = runPicker("2", c.keys, c.sound);
  EXPECT_EQ(result.eventsStartingWith("tone"), std::vector<std::string>{c.tone});
  ASSERT_EQ(result.tones.segments.size(), 1U);
  EXPECT_EQ(result.tones.segments[0].lengthTicks, 1);
  EXPECT_EQ(result.screen.mode(), kEgaMode);
  EXPECT_EQ(result.eventsStartingWith("mode"), (std::vector<std::string>{"mode 1", "mode 0", "mode 7"}));
}

INSTANTIATE_TEST_SUITE_P(IntroNotice, NoticeDismissal,
                         ::testing::Values(DismissCase{"letter", "x", "1", "tone 1000 1"},
                                           DismissCase{"cursorKey", "{Up}", "1", "tone 1000 1"},
                                           DismissCase{"functionKey", "{F1}", "1", "tone 1000 1"},
                                           DismissCase{"keysTypedAheadOfTheTone", "x{early}y{early}{Down}", "1",
                                                       "tone 1000 1"},
                                           DismissCase{"silent", "x", "0", "tone 32767 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Splash: the picture -------------------------------------------------------------------

struct MonitorCase {
  const char* name;
  const char* monitor;
  int mode;
  int colorCount;
  int headingColor;
  int rightsColor;
  SplashColors colors;
};

void PrintTo(const MonitorCase& c, std::ostream* out) { *out << "monitor " << c.monitor; }

constexpr SplashColors kFourColors{0, 2, 3, 1, 2, 3, 3, 2};
constexpr SplashColors kSixteenColors{0, 12, 15, 9, 14, 15, 7, 14};

// The outline colours that a fresh machine's first random numbers give: the first 20
// in four colours and the first 60 in sixteen, written out so that a changed generator
// shows.
const std::vector<int> kFourColorOutlines = {0, 1, 1, 0, 3, 1, 3, 1, 1, 3, 3, 1, 1, 1, 0, 1, 0, 0, 1, 0};
const std::vector<int> kSixteenColorOutlines = {
    1,  5,  6,  1, 13, 5, 15, 4, 6, 14, 15, 7,  5,  7, 2,  7, 2, 1, 6, 2, 7, 1, 2,  9,  14, 11, 2, 11, 1,  11,
    11, 13, 11, 4, 0,  0, 15, 0, 7, 0,  6,  10, 13, 1, 12, 4, 1, 4, 4, 9, 0, 3, 15, 11, 4,  6,  7, 1,  15, 11};

// Every pixel of outline i of the band has the colour.
::testing::AssertionResult outlineIs(const Screen& screen, int i, int color) {
  for (int x = i; x <= 319 - i; ++x) {
    for (int y : {i, 199 - i}) {
      if (screen.pixel(x, y) != color) {
        return ::testing::AssertionFailure() << "outline " << i << " at (" << x << "," << y << ") is "
                                             << int(screen.pixel(x, y)) << ", not " << color;
      }
    }
  }
  for (int y = i; y <= 199 - i; ++y) {
    for (int x : {i, 319 - i}) {
      if (screen.pixel(x, y) != color) {
        return ::testing::AssertionFailure() << "outline " << i << " at (" << x << "," << y << ") is "
                                             << int(screen.pixel(x, y)) << ", not " << color;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct Area {
  int left;
  int top;
  int right;
  int bottom;
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

constexpr Area kPanelFill{34, 52, 285, 128};
constexpr Area kPanelFrame{33, 51, 286, 129};
constexpr Area kLogoBox{38, 56, 280, 124};
constexpr Area kCopyrightCell{56, 152, 63, 159};

// The panel fill outside the logo's box is untouched panel colour.
::testing::AssertionResult panelMarginIs(const Screen& screen, int color) {
  for (int y = kPanelFill.top; y <= kPanelFill.bottom; ++y) {
    for (int x = kPanelFill.left; x <= kPanelFill.right; ++x) {
      if (!kLogoBox.contains(x, y) && screen.pixel(x, y) != color) {
        return ::testing::AssertionFailure() << "panel pixel (" << x << "," << y << ") is " << int(screen.pixel(x, y));
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class SplashPicture : public ::testing::TestWithParam<MonitorCase> {
 protected:
  static const Screen& screenFor(const MonitorCase& c) {
    // One run per monitor value serves every test of the suite.
    static std::vector<std::pair<std::string, std::unique_ptr<RunResult>>> runs;
    for (const auto& [monitor, run] : runs) {
      if (monitor == c.monitor) return run->screen;
    }
    runs.emplace_back(c.monitor, std::make_unique<RunResult>(runPicker(c.monitor, "x")));
    return runs.back().second->screen;
  }
  const Screen& screen = screenFor(GetParam());
  const MonitorCase& c = GetParam();
};

TEST_P(SplashPicture, ModeAndBandOfTwentyRandomOutlines) {
  ASSERT_EQ(screen.mode(), c.mode);
  if (c.mode == kCgaMode) {
    EXPECT_EQ(screen.cgaBackground(), 0);
  }
  const std::vector<int>& expected = c.colorCount == 4 ? kFourColorOutlines : kSixteenColorOutlines;
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(outlineIs(screen, i, expected[static_cast<std::size_t>(i)]));
}

TEST_P(SplashPicture, PanelFilledAndFramedWithTheLogoInsideItsBox) {
  EXPECT_TRUE(panelMarginIs(screen, c.colors.c3));
  for (int x = kPanelFrame.left; x <= kPanelFrame.right; ++x) {
    ASSERT_EQ(screen.pixel(x, kPanelFrame.top), c.colors.c4) << x;
    ASSERT_EQ(screen.pixel(x, kPanelFrame.bottom), c.colors.c4) << x;
  }
  for (int y = kPanelFrame.top; y <= kPanelFrame.bottom; ++y) {
    ASSERT_EQ(screen.pixel(kPanelFrame.left, y), c.colors.c4) << y;
    ASSERT_EQ(screen.pixel(kPanelFrame.right, y), c.colors.c4) << y;
  }
  // The logo uses every colour role of its own.
  std::vector<int> counts(16, 0);
  for (int y = kLogoBox.top; y <= kLogoBox.bottom; ++y) {
    for (int x = kLogoBox.left; x <= kLogoBox.right; ++x) ++counts[screen.pixel(x, y)];
  }
  for (int role : {c.colors.c0, c.colors.c1, c.colors.c2, c.colors.c6, c.colors.c7}) {
    EXPECT_GT(counts[static_cast<std::size_t>(role)], 100) << "colour " << role;
  }
}

TEST_P(SplashPicture, InsideTheBandIsBlackAroundTextsRingAndPanel) {
  const Area heading{56, 32, 255, 39};
  const Area rights{48, 144, 303, 167};
  for (int y = 20; y <= 179; ++y) {
    for (int x = 20; x <= 299; ++x) {
      if (heading.contains(x, y) || rights.contains(x, y) || kPanelFrame.contains(x, y)) continue;
      ASSERT_EQ(screen.pixel(x, y), 0) << x << "," << y;
    }
  }
}

TEST_P(SplashPicture, HeadingAtRow5InItsColour) {
  auto reference = std::make_unique<Screen>();
  reference->setMode(c.mode);
  reference->locate(5, 8);
  reference->putText("Another Fine Product From", c.headingColor, 0);
  for (int y = 32; y <= 39; ++y) {
    for (int x = 56; x <= 255; ++x) ASSERT_EQ(screen.pixel(x, y), reference->pixel(x, y)) << x << "," << y;
  }
}

TEST_P(SplashPicture, RightsLineAtRow20StartsWithTheRingedC) {
  // The c's cell holds the c alone, in the text colour: the ring keeps out of it.
  auto reference = std::make_unique<Screen>();
  reference->setMode(c.mode);
  reference->locate(20, 8);
  reference->putText("c", c.rightsColor, 0);
  for (int y = kCopyrightCell.top; y <= kCopyrightCell.bottom; ++y) {
    for (int x = kCopyrightCell.left; x <= kCopyrightCell.right; ++x) {
      ASSERT_EQ(screen.pixel(x, y), reference->pixel(x, y)) << x << "," << y;
    }
  }
  // Two blank cells hold nothing but the ring; the rest of the line is text in its colour.
  int ink = 0;
  for (int y = 152; y <= 159; ++y) {
    for (int x = 64; x <= 79; ++x) {
      const int p = screen.pixel(x, y);
      ASSERT_TRUE(p == 0 || p == c.colors.c5) << x << "," << y;
      if (c.rightsColor != c.colors.c5) {
        ASSERT_NE(p, c.rightsColor) << x << "," << y;
      }
    }
    for (int x = 80; x <= 299; ++x) {
      const int p = screen.pixel(x, y);
      ASSERT_TRUE(p == 0 || p == c.rightsColor) << x << "," << y;
      ink += p == c.rightsColor ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 40);
}

TEST_P(SplashPicture, RingInTheRingColourEnclosesTheC) {
  auto copy = std::make_unique<Screen>(screen);
  int ringPixels = 0;
  for (int y = 144; y <= 167; ++y) {
    for (int x = 48; x <= 79; ++x) ringPixels += !kCopyrightCell.contains(x, y) && copy->pixel(x, y) == c.colors.c5;
  }
  EXPECT_GT(ringPixels, 30);
  // Paint out from the middle of the blanked cell: the ring must hold the paint in.
  drawBox(*copy, {56, 152}, {63, 159}, 0, true);
  const int paint = c.colors.c5 == 1 ? 2 : 1;
  floodFill(*copy, {59, 155}, paint, c.colors.c5);
  EXPECT_EQ(copy->pixel(59, 155), paint);
  for (const Point outside : {Point{45, 156}, Point{58, 146}, Point{58, 166}, Point{75, 156}, Point{72, 150}}) {
    EXPECT_EQ(copy->pixel(outside.x, outside.y), 0) << outside.x << "," << outside.y;
  }
}

// The ring is the circle of radius 7 about (58, 156), pixel for pixel, around the c's cell.
TEST_P(SplashPicture, RingIsTheCircleOfRadiusSevenAboutTheC) {
  auto reference = std::make_unique<Screen>();
  reference->setMode(c.mode);
  drawCircle(*reference, {58, 156}, 7, c.colors.c5);
  for (int y = 144; y <= 167; ++y) {
    for (int x = 46; x <= 71; ++x) {
      if (kCopyrightCell.contains(x, y)) continue;
      ASSERT_EQ(screen.pixel(x, y) == c.colors.c5, reference->pixel(x, y) == c.colors.c5) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Splash, SplashPicture,
                         ::testing::Values(MonitorCase{"hercules", "0", kCgaMode, 4, 3, 3, kFourColors},
                                           MonitorCase{"cga", "1", kCgaMode, 4, 3, 3, kFourColors},
                                           MonitorCase{"ega", "2", kEgaMode, 16, 15, 11, kSixteenColors},
                                           MonitorCase{"otherValue", "3", kEgaMode, 16, 1, 1, kSixteenColors},
                                           MonitorCase{"fraction", "2.5", kEgaMode, 16, 1, 1, kSixteenColors}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Splash: the logo's fills ---------------------------------------------------------------

struct LogoCase {
  const char* name;
  int mode;
  SplashColors colors;
};

void PrintTo(const LogoCase& c, std::ostream* out) { *out << c.name; }

class LogoFills : public ::testing::TestWithParam<LogoCase> {};

// Each fill, carried out on the bare panel after the steps before it, paints only
// panel-coloured pixels inside the logo's box: it is closed by its outline, starts
// inside it, and never floods what an earlier fill painted.
TEST_P(LogoFills, EveryFillStaysInsideItsOutline) {
  const LogoCase& c = GetParam();
  const LogoSteps steps = logoSteps();
  TempDisk disk;
  int fills = 0;
  runProgram(disk, "", [&](Runtime& rt, const Screen& screen) {
    rt.setScreenMode(c.mode);
    auto before = std::make_unique<Screen>();
    auto drawUpTo = [&](std::size_t count) {
      rt.drawBox(kPanelFill.left, kPanelFill.top, kPanelFill.right, kPanelFill.bottom, c.colors.c3, true);
      drawLogo(rt, c.colors, steps.first(count));
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
      if (steps[k].kind != LogoStepKind::fill && steps[k].kind != LogoStepKind::solidFill) continue;
      ++fills;
      drawUpTo(k);
      *before = screen;
      drawUpTo(k + 1);
      int changed = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          if (screen.pixel(x, y) == before->pixel(x, y)) continue;
          ++changed;
          ASSERT_TRUE(kLogoBox.contains(x, y)) << "step " << k << " paints (" << x << "," << y << ")";
          ASSERT_EQ(before->pixel(x, y), c.colors.c3) << "step " << k << " repaints (" << x << "," << y << ")";
        }
      }
      EXPECT_GT(changed, 0) << "step " << k << " fills nothing";
    }
  });
  EXPECT_GT(fills, 10);
}

TEST_P(LogoFills, WholeLogoLiesInsideItsBoxAndUsesOnlyItsColours) {
  const LogoCase& c = GetParam();
  TempDisk disk;
  runProgram(disk, "", [&](Runtime& rt, const Screen& screen) {
    rt.setScreenMode(c.mode);
    rt.drawBox(kPanelFill.left, kPanelFill.top, kPanelFill.right, kPanelFill.bottom, c.colors.c3, true);
    drawLogo(rt, c.colors);
    EXPECT_TRUE(panelMarginIs(screen, c.colors.c3));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!kPanelFill.contains(x, y)) {
          ASSERT_EQ(screen.pixel(x, y), 0) << x << "," << y;
        }
      }
    }
    for (int y = kLogoBox.top; y <= kLogoBox.bottom; ++y) {
      for (int x = kLogoBox.left; x <= kLogoBox.right; ++x) {
        const int p = screen.pixel(x, y);
        ASSERT_TRUE(p == c.colors.c0 || p == c.colors.c1 || p == c.colors.c2 || p == c.colors.c3 || p == c.colors.c6 ||
                    p == c.colors.c7)
            << x << "," << y << " is " << p;
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Splash, LogoFills,
                         ::testing::Values(LogoCase{"fourColors", kCgaMode, kFourColors},
                                           LogoCase{"sixteenColors", kEgaMode, kSixteenColors}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Splash: the animation and its end ---------------------------------------------------------

// The tone that ends the splash, in ticks after the splash began (the notice's tone end).
double splashLength(const RunResult& result) {
  EXPECT_EQ(result.tones.segments.size(), 2U);
  if (result.tones.segments.size() < 2) return -1;
  const ToneSegment& notice = result.tones.segments[0];
  return result.tones.segments[1].startTicks - (notice.startTicks + notice.lengthTicks);
}

struct EndCase {
  const char* name;
  const char* keys;
  double ticks;  // from the splash's start to its closing tone
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.keys; }

class SplashEnd : public ::testing::TestWithParam<EndCase> {};

// A key is looked for only between sweeps of 20 ticks, so a key pressed during a sweep
// ends the splash when that sweep is done.
TEST_P(SplashEnd, KeyEndsTheSplashAfterTheSweepItCameIn) {
  const RunResult result = runPicker("2", GetParam().keys);
  EXPECT_EQ(splashLength(result), GetParam().ticks);
  EXPECT_EQ(result.eventsStartingWith("tone"), (std::vector<std::string>{"tone 1000 1", "tone 1000 1"}));
  // The main menu follows in text mode.
  EXPECT_EQ(result.eventsStartingWith("mode"), (std::vector<std::string>{"mode 1", "mode 0", "mode 7", "mode 0"}));
}

INSTANTIATE_TEST_SUITE_P(Splash, SplashEnd,
                         ::testing::Values(EndCase{"atOnce", "xy", 0},
                                           EndCase{"earlyInTheFirstSweep", "x{pause 5}y", 20},
                                           EndCase{"atTheLastTickOfTheFirstSweep", "x{pause 20}y", 20},
                                           EndCase{"justAfterTheFirstSweep", "x{pause 22}y", 40},
                                           EndCase{"inTheSecondSweep", "x{pause 30}y", 40},
                                           EndCase{"cursorKey", "x{pause 30}{Up}", 40},
                                           EndCase{"functionKey", "x{pause 50}{F10}", 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplashDeathTest, WaitForTheTickEndsAtMidnight) {
  // Half a second before midnight: the timer falls back to 0 during the first sweep. A
  // wait that missed that would never end, so the run has a child process of its own
  // with an alarm. The clock's ticks then fall between whole ticks since power-on,
  // which may shorten the first wait.
  EXPECT_EXIT(
      {
        ::alarm(30);
        const RunResult result = runPicker("2", "x{pause 30}y", "1", 86400 - 0.5);
        std::exit(std::abs(splashLength(result) - 40) <= 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Splash, ClosingToneIsSilentWithoutSound) {
  const RunResult result = runPicker("1", "x{pause 30}y", "0");
  EXPECT_EQ(result.eventsStartingWith("tone"), (std::vector<std::string>{"tone 32767 1", "tone 32767 1"}));
  EXPECT_EQ(splashLength(result), 40);
}

TEST(Splash, KeyIsConsumedWholeAndNothingIsLeftForTheMenu) {
  TempDisk disk;
  std::optional<std::string> leftOver;
  runProgram(disk, "{pause 30}{Up}", [&](Runtime& rt) {
    Menu menu(rt);
    menu.block.monitor = 2;
    menu.block.sound = 1;
    showSplash(menu);
    leftOver = rt.readKey();  // the script is used up: a key left here would be read
  });
  EXPECT_FALSE(leftOver.has_value()) << "left over: " << leftOver->size() << " characters";
}

// Records the band at every wait: the machine presents the screen whenever it sleeps
// to the next tick.
class BandRecorder final : public FrontEnd {
 public:
  bool realTime() const override { return false; }
  void present(const Screen& screen) override {
    if (screen.mode() != kEgaMode) return;
    std::vector<int> band;
    for (int i = 0; i < 20; ++i) band.push_back(screen.pixel(i, 100));
    if (bands.empty() || bands.back() != band) bands.push_back(band);
  }
  void waitForInput(std::chrono::steady_clock::time_point, InputSink&) override {}

  std::vector<std::vector<int>> bands;
};

TEST(Splash, EachSweepRipplesOutwardOneOutlinePerTick) {
  const std::vector<int>& random = kSixteenColorOutlines;
  BandRecorder recorder;
  MachineConfig config;
  config.keys = KeyScript::parse("{pause 25}y");  // during the second sweep
  {
    Machine machine(config, recorder);
    machine.install("SPLASH", [](Machine& m, const std::optional<ChainData>& block) {
      Runtime rt(m, block);
      Menu menu(rt);
      menu.block.monitor = 2;
      showSplash(menu);
    });
    machine.runProgram("SPLASH");
    EXPECT_EQ(machine.clock().now(), 40 + 1);  // two sweeps and the closing tone
  }
  // The band as drawn, then after each tick of a sweep one more outline from the inside
  // out has its new colour; a colour drawn again unchanged shows no step of its own.
  std::vector<std::vector<int>> expected;
  std::vector<int> band(random.begin(), random.begin() + 20);
  for (int sweep = 1; sweep <= 2; ++sweep) {
    for (int j = 0; j < 20; ++j) {
      band[static_cast<std::size_t>(19 - j)] = random[static_cast<std::size_t>(20 * sweep + j)];
      if (expected.empty() || expected.back() != band) expected.push_back(band);
    }
  }
  EXPECT_EQ(recorder.bands, expected);
}

}  // namespace
}  // namespace quirk::test
