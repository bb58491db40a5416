#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "frontend/terminal/escapes.h"
#include "frontend/terminal/keydecoder.h"
#include "frontend/terminal/layout.h"
#include "frontend/terminal/screenpainter.h"
#include "frontend/terminal/terminalenv.h"
#include "frontend/terminal/terminalfrontend.h"
#include "frontend/terminal/terminfo.h"
#include "frontend/terminal/tmuxquery.h"
#include "machine/screen.h"
#include "tests/support/printers.h"
#include "tests/support/shell.h"
#include "tests/support/tempdisk.h"
#include "tests/terminal/vtmodel.h"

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

void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }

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

TerminfoEntry terminfo(int colors, bool directColor = false) {
  TerminfoEntry entry;
  entry.found = true;
  entry.colors = colors;
  entry.directColor = directColor;
  return entry;
}

TerminalEnvironment with(TerminalEnvironment e, const std::function<void(TerminalEnvironment&)>& change) {
  change(e);
  return e;
}

struct DepthCase {
  const char* name;
  TerminalEnvironment environment;
  TerminfoEntry terminfo;
  ColorDepth depth;
};

void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

class ColorDepths : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ColorDepths, ComeFromTheTerminalsOwnDescription) {
  const PainterConfig config = choosePainterConfig({}, GetParam().environment, GetParam().terminfo);
  ASSERT_EQ(config.colors, GetParam().depth) << GetParam().name;
  // What the highlight bar (black on bright white) shows as in such a terminal.
  ScreenPainter painter(config, {80, 25, 0, 0});
  Screen screen;
  screen.locate(14, 11);
  screen.putText(" Pendulum ", 0, 15);
  std::string out;
  painter.paint(screen, out);
  test::VtModel vt(80, 25);
  vt.feed(out);
  const int left = config.doubleWidth ? 11 : 31;
  const std::map<ColorDepth, std::pair<std::string, std::string>> shown = {
      {ColorDepth::trueColor, {"rgb:0,0,0", "rgb:255,255,255"}},
      {ColorDepth::sixteen, {"ansi:0", "ansi:15"}},
      {ColorDepth::sixteenDarkBackgrounds, {"ansi:0", "ansi:7"}}};
  EXPECT_EQ(vt.at(14, left).fg, shown.at(config.colors).first) << GetParam().name;
  EXPECT_EQ(vt.at(14, left).bg, shown.at(config.colors).second) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColorDepths,
    ::testing::Values(
        DepthCase{"colorterm_truecolor", env("xterm", "truecolor"), terminfo(8), ColorDepth::trueColor},
        DepthCase{"colorterm_24bit", env("xterm", "24bit"), terminfo(8), ColorDepth::trueColor},
        DepthCase{"colorterm_other", env("xterm", "yes"), terminfo(8), ColorDepth::sixteen},
        DepthCase{"xterm_256color", env("xterm-256color"), terminfo(256), ColorDepth::sixteen},
        DepthCase{"terminfo_rgb_or_tc", env("xterm-direct"), terminfo(256, true), ColorDepth::trueColor},
        DepthCase{"terminfo_direct_colors", env("xterm-direct"), terminfo(1 << 24), ColorDepth::trueColor},
        DepthCase{"tmux_until_it_answers", inTmux(), terminfo(256), ColorDepth::sixteen},
        DepthCase{"tmux_colorterm_is_the_outer_terminals", with(inTmux(), [](auto& e) { e.colorTerm = "truecolor"; }),
                  terminfo(256), ColorDepth::sixteen},
        DepthCase{"tmux_direct_terminfo", inTmux(), terminfo(256, true), ColorDepth::trueColor},
        DepthCase{"gnu_screen_drops_it", with(inScreen(), [](auto& e) { e.colorTerm = "truecolor"; }), terminfo(8),
                  ColorDepth::sixteen},
        DepthCase{"kitty", kittyWindow(), terminfo(256), ColorDepth::trueColor},
        DepthCase{"vte_new", with(gnomeTerminal(), [](auto& e) { e.vteVersion = 7600; }), terminfo(256),
                  ColorDepth::trueColor},
        DepthCase{"vte_old", with(gnomeTerminal(), [](auto& e) { e.vteVersion = 3405; }), terminfo(256),
                  ColorDepth::sixteen},
        DepthCase{"konsole", with(env("xterm-256color"), [](auto& e) { e.konsole = true; }), terminfo(256),
                  ColorDepth::trueColor},
        DepthCase{"iterm", with(env("xterm-256color"), [](auto& e) { e.termProgram = "iTerm.app"; }), terminfo(256),
                  ColorDepth::trueColor},
        DepthCase{"linux_console", env("linux"), terminfo(8), ColorDepth::sixteenDarkBackgrounds},
        DepthCase{"unknown_terminal", env("vt420"), TerminfoEntry{}, ColorDepth::sixteen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalChoices, TmuxIsAskedOnlyWhereItDecides) {
  EXPECT_TRUE(asksTmuxForColor(inTmux(), terminfo(256)));
  EXPECT_FALSE(asksTmuxForColor(inTmux(), terminfo(256, true)));
  EXPECT_FALSE(asksTmuxForColor(env("xterm-256color"), terminfo(256)));
  EXPECT_TRUE(featuresListRgb("256,RGB,clipboard"));
  EXPECT_TRUE(featuresListRgb("RGB"));
  EXPECT_FALSE(featuresListRgb("256,clipboard,title"));
  EXPECT_FALSE(featuresListRgb("RGBX,256"));
  EXPECT_FALSE(featuresListRgb(""));
}

TEST(TerminalChoices, OnlyTmuxKeepsTheBackgroundOfAClear) {
  EXPECT_TRUE(clearKeepsBackground(inTmux()));
  EXPECT_TRUE(clearKeepsBackground(env("tmux-256color")));  // tmux's TERM over ssh
  EXPECT_FALSE(clearKeepsBackground(with(env("screen-256color"), [](auto& e) { e.inScreen = true; })));
  EXPECT_FALSE(clearKeepsBackground(env("xterm-256color")));
  EXPECT_FALSE(clearKeepsBackground(env("linux")));
}

// Entries of our own, compiled with tic, read the way the front end reads TERM's.
TEST(TerminfoEntries, TellColoursCursorAndLineDrawing) {
  if (!test::haveProgram("tic")) GTEST_SKIP() << "tic is not installed";
  test::TempDisk folder;
  folder.write("test.src",
               "quirk-direct|direct colour,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#0x1000000, RGB,\n"
               "quirk-tc|tmux's flag,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#256, Tc,\n"
               "quirk-lines|line drawing,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#8, acsc=qqxxlk, smacs=\\E(0, "
               "rmacs=\\E(B, smcup=\\E[?1049h, rmcup=\\E[?1049l,\n"
               "quirk-dumb|no cursor addressing,\n\tam, cols#80,\n");
  const std::string compiled = (folder.path() / "db").string();
  ASSERT_EQ(test::runCommand("tic -x -o " + test::shellQuoted(compiled) + " " +
                             test::shellQuoted((folder.path() / "test.src").string()) + " 2>&1")
                .status,
            0);
  const char* before = std::getenv("TERMINFO");
  const std::string saved = before != nullptr ? before : "";
  setenv("TERMINFO", compiled.c_str(), 1);
  const TerminfoEntry direct = lookUpTerminfo("quirk-direct");
  const TerminfoEntry tc = lookUpTerminfo("quirk-tc");
  const TerminfoEntry lines = lookUpTerminfo("quirk-lines");
  const TerminfoEntry dumb = lookUpTerminfo("quirk-dumb");
  const TerminfoEntry unknown = lookUpTerminfo("quirk-no-such-terminal");
  if (before != nullptr) {
    setenv("TERMINFO", saved.c_str(), 1);
  } else {
    unsetenv("TERMINFO");
  }
  EXPECT_TRUE(direct.found);
  EXPECT_TRUE(direct.directColor);
  EXPECT_EQ(direct.colors, 1 << 24);
  EXPECT_TRUE(tc.directColor);
  EXPECT_EQ(tc.colors, 256);
  EXPECT_FALSE(lines.directColor);
  EXPECT_EQ(lines.alternateCharset, (AlternateCharset{"qqxxlk", "\x1b(0", "\x1b(B"}));
  EXPECT_EQ(lines.enterAlternateScreen, "\x1b[?1049h");
  EXPECT_TRUE(lines.cursorAddressing);
  EXPECT_TRUE(dumb.found);
  EXPECT_FALSE(dumb.cursorAddressing);
  EXPECT_FALSE(unknown.found);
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
  EXPECT_FALSE(choosePainterConfig(options, inTmux(), {}).doubleWidth);
  EXPECT_TRUE(choosePainterConfig(options, env("xterm"), {}).doubleWidth);
  EXPECT_EQ(choosePainterConfig(options, env("xterm"), {}).graphics, TerminalGraphics::symbols);
  EXPECT_EQ(choosePainterConfig(options, env("xterm", "truecolor"), {}).colors, ColorDepth::trueColor);
  EXPECT_EQ(choosePainterConfig(options, env("xterm"), {}).colors, ColorDepth::sixteen);

  options.doubleWidth = true;
  options.graphics = TerminalGraphics::kitty;
  const PainterConfig forced = choosePainterConfig(options, inTmux(), {});
  EXPECT_TRUE(forced.doubleWidth);
  EXPECT_EQ(forced.graphics, TerminalGraphics::kitty);
  options.doubleWidth = false;
  EXPECT_FALSE(choosePainterConfig(options, env("xterm"), {}).doubleWidth);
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

void PrintTo(const LeftOutCase& c, std::ostream* out) { *out << c.name; }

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
  const PictureLayout tall = pictureLayout({80, 25, 0, 0});
  EXPECT_EQ(tall.rows, 25);
  EXPECT_EQ(tall.columns, 67);
  EXPECT_EQ(tall.left, 7);
  EXPECT_EQ(tall.top, 1);
  // A narrow terminal limits the width instead.
  const PictureLayout narrow = pictureLayout({40, 50, 400, 1000});
  EXPECT_EQ(narrow.columns, 40);
  EXPECT_EQ(narrow.rows, 15);  // 400 px wide -> 300 px high -> 15 rows of 20
  EXPECT_EQ(narrow.top, 18);
  // Reported pixels change the cell shape: 9x18 cells.
  const PictureLayout reported = pictureLayout({80, 24, 720, 432});
  EXPECT_EQ(reported.cellWidth, 9);
  EXPECT_EQ(reported.cellHeight, 18);
  EXPECT_EQ(reported.rows, 24);
  EXPECT_EQ(reported.columns, 64);  // 24*18 = 432 px high -> 576 px wide
}

TEST(PictureLayouts, ImagesAtAWholeScaleOf320x240) {
  struct Case {
    TerminalSize size;
    int rowsSpare;
    int maxScale;
    ImageLayout expected;  // top, left, columns, rows, width, height, cell width and height, pixels known
  };
  const Case cases[] = {
      // Twice 320x240 on 10x20 cells, the last row spare: 64 columns from column 9.
      {{80, 25, 800, 500}, 1, 3, {1, 9, 64, 24, 640, 480, 10, 20, true}},
      // No pixels told: cells of 10x20 are assumed, and the image is fitted to cells.
      {{100, 40, 0, 0}, 0, 3, {3, 3, 96, 36, 960, 720, 10, 20, false}},
      // A terminal claiming vast pixels gets the largest allowed scale, in few cells.
      {{80, 25, 65535, 65535}, 1, 3, {12, 40, 2, 1, 960, 720, 819, 2621, true}},
      // Too small for 320x240: the largest 4:3 image that fits.
      {{40, 25, 240, 250}, 1, 3, {4, 1, 40, 18, 240, 180, 6, 10, true}},
  };
  for (const Case& test : cases) {
    const ImageLayout layout = imageLayout(test.size, test.rowsSpare, test.maxScale);
    EXPECT_EQ(layout, test.expected) << test.size.columns << "x" << test.size.rows << " " << layout.width << "x"
                                     << layout.height << " at " << layout.top << "," << layout.left << " "
                                     << layout.columns << "x" << layout.rows;
  }
}

}  // namespace
}  // namespace quirk
