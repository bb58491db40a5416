#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "frontend/terminal/escapes.h"
#include "frontend/terminal/keydecoder.h"
#include "frontend/terminal/layout.h"
#include "frontend/terminal/terminalenv.h"
#include "frontend/terminal/terminalfrontend.h"
#include "machine/screen.h"

namespace quirk {
namespace {

TerminalEnvironment env(std::string term, std::string colorTerm = "") {
  TerminalEnvironment e;
  e.term = std::move(term);
  e.colorTerm = std::move(colorTerm);
  return e;
}

TerminalEnvironment inTmux() {
  TerminalEnvironment e = env("tmux-256color");
  e.inTmux = true;
  return e;
}

TerminalEnvironment inScreen() {
  TerminalEnvironment e = env("screen");
  e.inScreen = true;
  return e;
}

TerminalEnvironment tmuxInsideXterm() {
  // TERM may still say xterm (a user's override); $TMUX decides.
  TerminalEnvironment e = env("xterm-256color");
  e.inTmux = true;
  return e;
}

TerminalEnvironment kittyWindow() {
  TerminalEnvironment e = env("xterm-256color");
  e.kittyWindow = true;
  return e;
}

TerminalEnvironment gnomeTerminal() {
  TerminalEnvironment e = env("xterm-256color");
  e.vte = true;
  return e;
}

struct WidthCase {
  const char* name;
  TerminalEnvironment environment;
  bool doubleWidth;
};

class DoubleWidthLines : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DoubleWidthLines, AreUsedWhereTheTerminalDrawsThem) {
  EXPECT_EQ(drawsDoubleWidthLines(GetParam().environment), GetParam().doubleWidth) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, DoubleWidthLines,
                         ::testing::Values(WidthCase{"xterm", env("xterm"), true},
                                           WidthCase{"xterm_256color", env("xterm-256color"), true},
                                           WidthCase{"vt220", env("vt220"), true}, WidthCase{"tmux", inTmux(), false},
                                           WidthCase{"tmux_with_xterm_term", tmuxInsideXterm(), false},
                                           WidthCase{"gnu_screen", inScreen(), false},
                                           WidthCase{"screen_term_only", env("screen-256color"), false},
                                           WidthCase{"linux_console", env("linux"), false},
                                           WidthCase{"kitty_term", env("xterm-kitty"), false},
                                           WidthCase{"kitty_window", kittyWindow(), false},
                                           WidthCase{"vte", gnomeTerminal(), false},
                                           WidthCase{"dumb", env("dumb"), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalChoices, TrueColorComesFromColorterm) {
  EXPECT_TRUE(hasTrueColor(env("xterm", "truecolor")));
  EXPECT_TRUE(hasTrueColor(env("xterm", "24bit")));
  EXPECT_FALSE(hasTrueColor(env("xterm", "")));
  EXPECT_FALSE(hasTrueColor(env("xterm", "yes")));
}

TEST(TerminalChoices, GraphicsFromEnvironmentOrAsked) {
  EXPECT_EQ(graphicsFromEnvironment(inTmux()), TerminalGraphics::symbols);
  EXPECT_EQ(graphicsFromEnvironment(tmuxInsideXterm()), TerminalGraphics::symbols);
  EXPECT_EQ(graphicsFromEnvironment(inScreen()), TerminalGraphics::symbols);
  EXPECT_EQ(graphicsFromEnvironment(env("xterm-kitty")), TerminalGraphics::kitty);
  EXPECT_EQ(graphicsFromEnvironment(kittyWindow()), TerminalGraphics::kitty);
  EXPECT_EQ(graphicsFromEnvironment(env("linux")), TerminalGraphics::symbols);
  EXPECT_EQ(graphicsFromEnvironment(env("xterm-256color")), std::nullopt);  // ask the terminal
  // Inside tmux even a kitty outside does not get images.
  TerminalEnvironment kittyThenTmux = kittyWindow();
  kittyThenTmux.inTmux = true;
  EXPECT_EQ(graphicsFromEnvironment(kittyThenTmux), TerminalGraphics::symbols);
}

TEST(TerminalChoices, OptionsOverrideWhatWasFound) {
  TerminalOptions options;
  EXPECT_FALSE(choosePainterConfig(options, inTmux(), std::nullopt).doubleWidth);
  EXPECT_TRUE(choosePainterConfig(options, env("xterm"), std::nullopt).doubleWidth);
  EXPECT_EQ(choosePainterConfig(options, env("xterm"), true).graphics, TerminalGraphics::sixel);
  EXPECT_EQ(choosePainterConfig(options, env("xterm"), false).graphics, TerminalGraphics::symbols);
  EXPECT_EQ(choosePainterConfig(options, env("xterm"), std::nullopt).graphics, TerminalGraphics::symbols);
  EXPECT_EQ(choosePainterConfig(options, env("xterm", "truecolor"), false).colors, ColorDepth::trueColor);
  EXPECT_EQ(choosePainterConfig(options, env("xterm"), false).colors, ColorDepth::sixteen);

  options.doubleWidth = true;
  options.graphics = TerminalGraphics::kitty;
  const PainterConfig forced = choosePainterConfig(options, inTmux(), false);
  EXPECT_TRUE(forced.doubleWidth);
  EXPECT_EQ(forced.graphics, TerminalGraphics::kitty);
  options.doubleWidth = false;
  EXPECT_FALSE(choosePainterConfig(options, env("xterm"), false).doubleWidth);
}

TEST(DeviceAttributes, SixelIsAttributeFour) {
  EXPECT_TRUE(deviceAttributesListSixel("\x1b[?62;4;6;22c"));
  EXPECT_TRUE(deviceAttributesListSixel("\x1b[?63;1;2;4c"));
  EXPECT_TRUE(deviceAttributesListSixel("\x1b[?4c"));
  EXPECT_FALSE(deviceAttributesListSixel("\x1b[?62;1;6;22c"));  // xterm without sixel
  EXPECT_FALSE(deviceAttributesListSixel("\x1b[?64;14;41c"));   // 14 and 41 are not 4
  EXPECT_FALSE(deviceAttributesListSixel("\x1b[?6c"));          // Linux console
  EXPECT_FALSE(deviceAttributesListSixel(""));
}

TEST(DeviceAttributes, ReplyIsFoundAmongTypedKeys) {
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  const KeyDecoder::Clock::time_point start{};
  decoder.feed("ab\x1b[?62;4", start, keys);
  EXPECT_FALSE(decoder.takeDeviceAttributes().has_value());  // not whole yet
  decoder.feed("c\x1b[A", start, keys);
  EXPECT_EQ(decoder.takeDeviceAttributes(), std::optional<std::string>("\x1b[?62;4c"));
  EXPECT_EQ(keys, (std::vector<KeyPress>{KeyPress::character('a'), KeyPress::character('b'), KeyPress::extended(72)}));
}

TEST(ColorMapping, PcColoursToAnsiOrder) {
  // PC: black blue green cyan red magenta brown lightgray, then the bright eight.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansiColor(pc), expected[pc]) << "PC colour " << pc;
}

TEST(ColorMapping, SgrNamesOnlyWhatChanges) {
  Pen pen;
  std::string out;
  appendColors(out, pen, 14, 1, ColorDepth::sixteen);
  EXPECT_EQ(out, "\x1b[93;44m");  // yellow on blue
  out.clear();
  appendColors(out, pen, 14, 4, ColorDepth::sixteen);
  EXPECT_EQ(out, "\x1b[41m");
  out.clear();
  appendColors(out, pen, 14, 4, ColorDepth::sixteen);
  EXPECT_EQ(out, "");
  out.clear();
  appendColors(out, pen, 6, 12, ColorDepth::trueColor);
  EXPECT_EQ(out, "\x1b[38;2;170;85;0;48;2;255;85;85m");  // brown on light red, exact
}

TEST(TextLayouts, DoubleWidthFillsEightyColumns) {
  const TextLayout layout = textLayout({80, 25, 0, 0}, true);
  EXPECT_TRUE(layout.fits);
  EXPECT_EQ(layout.top, 1);
  EXPECT_EQ(layout.left, 1);
  EXPECT_EQ(layout.lineWidth, 40);
  EXPECT_FALSE(textLayout({79, 25, 0, 0}, true).fits);
  EXPECT_EQ(textLayout({79, 25, 0, 0}, true).neededColumns, 80);
}

TEST(TextLayouts, SingleWidthIsCentred) {
  const TextLayout exact = textLayout({40, 25, 0, 0}, false);
  EXPECT_TRUE(exact.fits);
  EXPECT_EQ(exact.left, 1);
  const TextLayout wide = textLayout({80, 25, 0, 0}, false);
  EXPECT_EQ(wide.left, 21);
  EXPECT_EQ(wide.top, 1);
  const TextLayout big = textLayout({101, 30, 0, 0}, false);
  EXPECT_EQ(big.left, 31);
  EXPECT_EQ(big.top, 3);
  EXPECT_FALSE(textLayout({39, 25, 0, 0}, false).fits);
  EXPECT_FALSE(textLayout({80, 23, 0, 0}, false).fits);
}

TEST(TextLayouts, TwentyFourRowsShowTwentyFour) {
  const TextLayout short24 = textLayout({80, 24, 0, 0}, true);
  EXPECT_TRUE(short24.fits);
  EXPECT_EQ(short24.rowsShown, 24);
  EXPECT_EQ(short24.top, 1);
  EXPECT_EQ(textLayout({40, 24, 0, 0}, false).rowsShown, 24);
  EXPECT_EQ(textLayout({80, 25, 0, 0}, true).rowsShown, 25);
  EXPECT_FALSE(textLayout({80, 23, 0, 0}, true).fits);
  EXPECT_EQ(textLayout({80, 23, 0, 0}, true).neededRows, 24);
}

// Which of the 25 rows a 24-row terminal leaves out, for screens built row by row.
struct LeftOutCase {
  const char* name;
  std::vector<std::pair<int, std::string>> rows;  // row and its text; the rest blank
  int cursorRow;
  int leftOut;
};

class RowLeftOut : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(RowLeftOut, IsABlankOrRepeatedRowNotTheCursors) {
  Screen screen;
  screen.clear(7, 0);
  std::string full(kColumns, 'x');
  for (const auto& [row, text] : GetParam().rows) {
    screen.locate(row, 1);
    screen.putText(text == "*" ? full : text, 7, 0);
  }
  screen.locate(GetParam().cursorRow, 1);
  EXPECT_EQ(rowLeftOut(screen), GetParam().leftOut) << GetParam().name;
}

std::vector<std::pair<int, std::string>> everyRow(std::initializer_list<std::pair<int, std::string>> changes) {
  std::vector<std::pair<int, std::string>> rows;
  for (int row = 1; row <= kRows; ++row) rows.emplace_back(row, "row " + std::to_string(row));
  for (const auto& [row, text] : changes) rows[row - 1].second = text;
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RowLeftOut,
    ::testing::Values(LeftOutCase{"menu_two_blank_rows_at_the_bottom", {{1, "*"}, {23, "*"}}, 12, 25},
                      LeftOutCase{"blank_row_in_the_middle", everyRow({{10, " "}}), 5, 10},
                      LeftOutCase{"frame_repeats_its_empty_rows", everyRow({{21, "|  |"}, {22, "|  |"}}), 5, 22},
                      LeftOutCase{"not_the_cursors_row", everyRow({{25, " "}, {3, " "}}), 25, 3},
                      LeftOutCase{"nothing_blank_keeps_the_top", everyRow({}), 12, 25},
                      LeftOutCase{"nothing_blank_cursor_at_the_bottom", everyRow({}), 25, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureLayouts, FourByThreeCentred) {
  // 80x25 cells of 10x20 pixels: 500 pixels high, so 666 wide: 67 columns.
  const PictureLayout tall = pictureLayout({80, 25, 0, 0}, 0);
  EXPECT_EQ(tall.rows, 25);
  EXPECT_EQ(tall.columns, 67);
  EXPECT_EQ(tall.left, 7);
  EXPECT_EQ(tall.top, 1);
  // A narrow terminal limits the width instead.
  const PictureLayout narrow = pictureLayout({40, 50, 400, 1000}, 0);
  EXPECT_EQ(narrow.columns, 40);
  EXPECT_EQ(narrow.rows, 15);  // 400 px wide -> 300 px high -> 15 rows of 20
  EXPECT_EQ(narrow.top, 18);
  // Reported pixels change the cell shape: 9x18 cells, one row kept spare.
  const PictureLayout sixel = pictureLayout({80, 25, 720, 450}, 1);
  EXPECT_EQ(sixel.cellWidth, 9);
  EXPECT_EQ(sixel.cellHeight, 18);
  EXPECT_EQ(sixel.rows, 24);
  EXPECT_EQ(sixel.columns, 64);  // 24*18 = 432 px high -> 576 px wide
}

}  // namespace
}  // namespace quirk
