/*
 * Checks how the terminal front end turns what it knows of a terminal into decisions: line width,
 * colour depth, graphics, and which rows and cells a screen or picture takes. Small builders make
 * environments, terminfo entries and screens by hand, and case tables feed them to the functions
 * under test, so hardly any test depends on the terminal it runs in. The colour depth suite goes
 * one step further and sends the chosen config through the painter into a model terminal. The
 * terminfo test is the one that changes the process environment, and it restores it before
 * checking results.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

// Base of the other builders: everything except these two fields keeps TerminalEnvironment's
// defaults, so each builder shows just the signals its case depends on.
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

// TERM stays a plain xterm name, so the flag alone has to carry the decision; env("xterm-kitty")
// covers the route through TERM.
TerminalEnvironment kittyWindow() {
  TerminalEnvironment e = env("xterm-256color");
  e.kittyWindow = true;
  return e;
}

// vteVersion is left at its default here; the colour depth cases set it on top, because there the
// version decides.
TerminalEnvironment gnomeTerminal() {
  TerminalEnvironment e = env("xterm-256color");
  e.vte = true;
  return e;
}

struct WidthCase {
  // Also becomes the test's name suffix, so it must be unique in its suite and hold letters,
  // digits and underscores only.
  const char* name;
  TerminalEnvironment environment;
  bool doubleWidth;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WidthCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }

class DoubleWidthLines : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DoubleWidthLines, AreUsedWhereTheTerminalDrawsThem) {
  EXPECT_EQ(drawsDoubleWidthLines(GetParam().environment), GetParam().doubleWidth) << GetParam().name;
}

// Several rows differ from a passing one in a single signal. xterm-256color alone gives true, but
// the same TERM with the tmux, kitty or vte flag gives false, so the flags outrank TERM.
// screen_term_only is the reverse: no flag is set and the name in TERM is enough.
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

// Sets found, as a successful lookup would; the unknown_terminal case passes a bare
// TerminfoEntry{} instead.
TerminfoEntry terminfo(int colors, bool directColor = false) {
  TerminfoEntry entry;
  entry.found = true;
  entry.colors = colors;
  entry.directColor = directColor;
  return entry;
}

// Takes the environment by value, so the change is made to a copy and the result can be written
// inline in a case table.
TerminalEnvironment with(TerminalEnvironment e, const std::function<void(TerminalEnvironment&)>& change) {
  change(e);
  return e;
}

struct DepthCase {
  const char* name;
  TerminalEnvironment environment;
  // Handed over as a value, so these cases need no terminfo database on the machine.
  TerminfoEntry terminfo;
  ColorDepth depth;
};

void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

class ColorDepths : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ColorDepths, ComeFromTheTerminalsOwnDescription) {
  const PainterConfig config = choosePainterConfig({}, GetParam().environment, GetParam().terminfo);
  // Stops the test on a wrong depth, since the colours looked up below follow from config.colors
  // and would only repeat the failure.
  ASSERT_EQ(config.colors, GetParam().depth) << GetParam().name;
  // What the highlight bar (black on bright white) shows as in such a terminal.
  ScreenPainter painter(config, {80, 25, 0, 0});
  Screen screen;
  screen.locate(14, 11);
  // The text starts with a space, so the cell checked below lies in the bar itself: foreground 0,
  // background 15.
  screen.putText(" Pendulum ", 0, 15);
  std::string out;
  painter.paint(screen, out);
  test::VtModel vt(80, 25);
  vt.feed(out);
  // A double-width line is addressed by its own 40 columns, so text column 11 stays 11.
  // Single-width text is centred in the 80 columns and starts at 21, which puts column 11 at 21 +
  // 10 = 31.
  const int left = config.doubleWidth ? 11 : 31;
  // True colour names exact values, while the other two depths name palette entries. With dark
  // backgrounds only, background 15 loses its bright part and becomes 15 - 8 = 7; the foreground
  // is unaffected. A new depth needs an entry here, because at() throws for a missing key.
  const std::map<ColorDepth, std::pair<std::string, std::string>> shown = {
      {ColorDepth::trueColor, {"rgb:0,0,0", "rgb:255,255,255"}},
      {ColorDepth::sixteen, {"ansi:0", "ansi:15"}},
      {ColorDepth::sixteenDarkBackgrounds, {"ansi:0", "ansi:7"}}};
  EXPECT_EQ(vt.at(14, left).fg, shown.at(config.colors).first) << GetParam().name;
  EXPECT_EQ(vt.at(14, left).bg, shown.at(config.colors).second) << GetParam().name;
}

// COLORTERM counts only for the values truecolor and 24bit; "yes" changes nothing. A terminfo
// count of 256 still gives sixteen, whereas the direct colour flag or a count of 1 << 24 gives
// true colour. Inside tmux and screen COLORTERM is disregarded, as it was inherited from the
// terminal outside. The two vte cases differ only in version, 7600 against 3405, so the flag alone
// is not enough for true colour.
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

// The question is put only when the session is in tmux and terminfo has not already settled it:
// with the direct colour flag set there is nothing left to ask.
TEST(TerminalChoices, TmuxIsAskedOnlyWhereItDecides) {
  EXPECT_TRUE(asksTmuxForColor(inTmux(), terminfo(256)));
  EXPECT_FALSE(asksTmuxForColor(inTmux(), terminfo(256, true)));
  EXPECT_FALSE(asksTmuxForColor(env("xterm-256color"), terminfo(256)));
  // The feature list is matched by whole comma-separated items, so RGB counts in the middle or
  // alone, but RGBX does not, and an empty list has no match.
  EXPECT_TRUE(featuresListRgb("256,RGB,clipboard"));
  EXPECT_TRUE(featuresListRgb("RGB"));
  EXPECT_FALSE(featuresListRgb("256,clipboard,title"));
  EXPECT_FALSE(featuresListRgb("RGBX,256"));
  EXPECT_FALSE(featuresListRgb(""));
}

TEST(TerminalChoices, OnlyTmuxKeepsTheBackgroundOfAClear) {
  // Here both the flag and TERM say tmux; the next check has TERM alone, which must be enough
  // because $TMUX does not travel over ssh by itself.
  EXPECT_TRUE(clearKeepsBackground(inTmux()));
  EXPECT_TRUE(clearKeepsBackground(env("tmux-256color")));  // tmux's TERM over ssh
  EXPECT_FALSE(clearKeepsBackground(with(env("screen-256color"), [](auto& e) { e.inScreen = true; })));
  EXPECT_FALSE(clearKeepsBackground(env("xterm-256color")));
  EXPECT_FALSE(clearKeepsBackground(env("linux")));
}

// Entries of our own, compiled with tic, read the way the front end reads TERM's.
TEST(TerminfoEntries, TellColoursCursorAndLineDrawing) {
  // GTEST_SKIP returns from the test, so nothing below runs without the compiler.
  if (!test::haveProgram("tic")) GTEST_SKIP() << "tic is not installed";
  test::TempDisk folder;
  // Each entry isolates one signal: a colour count of 0x1000000 with RGB, Tc with only 256
  // colours, line drawing strings without direct colour, and an entry with no cup at all. In
  // terminfo source \E is the escape character, which the checks below spell \x1b.
  folder.write("test.src",
               "quirk-direct|direct colour,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#0x1000000, RGB,\n"
               "quirk-tc|tmux's flag,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#256, Tc,\n"
               "quirk-lines|line drawing,\n\tcup=\\E[%i%p1%d;%p2%dH, colors#8, acsc=qqxxlk, smacs=\\E(0, "
               "rmacs=\\E(B, smcup=\\E[?1049h, rmcup=\\E[?1049l,\n"
               "quirk-dumb|no cursor addressing,\n\tam, cols#80,\n");
  const std::string compiled = (folder.path() / "db").string();
  // The -x option makes tic keep names it does not know as standard capabilities, which RGB and Tc
  // need. This assertion can leave the test early, so it stands before TERMINFO is changed.
  ASSERT_EQ(test::runCommand("tic -x -o " + test::shellQuoted(compiled) + " " +
                             test::shellQuoted((folder.path() / "test.src").string()) + " 2>&1")
                .status,
            0);
  const char* before = std::getenv("TERMINFO");
  // Copied at once, because setenv may invalidate the pointer getenv returned. Afterwards the
  // pointer is only compared with null, which tells an unset variable from an empty one.
  const std::string saved = before != nullptr ? before : "";
  // All lookups happen between this call and the restore, and no assertion lies between them, so a
  // failing check cannot leave the other tests with this database.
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
  // found and cursorAddressing are separate answers: this entry exists but cannot place the
  // cursor, while an unknown name is not found at all.
  EXPECT_TRUE(dumb.found);
  EXPECT_FALSE(dumb.cursorAddressing);
  EXPECT_FALSE(unknown.found);
}

// The result has three kinds: a protocol the environment proves, symbols where images are ruled
// out, and nullopt where it cannot tell. Ruled-out terminals must return symbols rather than
// nullopt, or they would be queried for nothing.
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
  // With no option set the environment decides; the empty terminfo entry adds no colour
  // information.
  EXPECT_FALSE(choosePainterConfig(options, inTmux(), {}).doubleWidth);
  EXPECT_TRUE(choosePainterConfig(options, env("xterm"), {}).doubleWidth);
  EXPECT_EQ(choosePainterConfig(options, env("xterm"), {}).graphics, TerminalGraphics::symbols);
  EXPECT_EQ(choosePainterConfig(options, env("xterm", "truecolor"), {}).colors, ColorDepth::trueColor);
  EXPECT_EQ(choosePainterConfig(options, env("xterm"), {}).colors, ColorDepth::sixteen);

  // Both options go against what tmux would get by itself, so the checks show that they win over
  // the environment.
  options.doubleWidth = true;
  options.graphics = TerminalGraphics::kitty;
  const PainterConfig forced = choosePainterConfig(options, inTmux(), {});
  EXPECT_TRUE(forced.doubleWidth);
  EXPECT_EQ(forced.graphics, TerminalGraphics::kitty);
  // An explicit false differs from an unset option: the same xterm gave true above, when
  // doubleWidth had no value.
  options.doubleWidth = false;
  EXPECT_FALSE(choosePainterConfig(options, env("xterm"), {}).doubleWidth);
}

// The number 4 must be found as a whole parameter, whether first, last or alone in the reply.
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
  // Both feeds use the same time, so no time passes between the two halves of the reply.
  const KeyDecoder::Clock::time_point start{};
  decoder.feed("ab\x1b[?62;4", start, keys);
  EXPECT_FALSE(decoder.takeDeviceAttributes().has_value());  // not whole yet
  // This c ends the reply begun in the first feed and must not come out as a typed key. The
  // sequence after it is the Up key, reported as extended(72).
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
  // Carries the colours last written from one call to the next, so the calls below depend on their
  // order.
  Pen pen;
  std::string out;
  // PC 14 maps to ANSI 11, a bright foreground written as 90 + 3 = 93; PC 1 maps to 4, written as
  // 40 + 4 = 44. The second call changes only the background and so writes 41 alone; the third
  // changes nothing and writes nothing.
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

// A text screen of 25 rows with text on each, bar the blank ones named.
Screen rowsWithBlanks(std::initializer_list<int> blank) {
  Screen screen;
  screen.clear(7, 0);
  for (int row = 1; row <= kRows; ++row) {
    if (std::find(blank.begin(), blank.end(), row) != blank.end()) continue;
    screen.locate(row, 1);
    // The row number makes every text different. Equal neighbouring rows could be left out as
    // repeats, which would give a screen more to spare than its case names.
    screen.putText("row " + std::to_string(row), 7, 0);
  }
  // The cursor's row is not left out, so it is parked at the top, away from row 25, which the
  // cases expect to go.
  screen.locate(1, 1);
  return screen;
}

TEST(TextLayouts, DoubleWidthFillsEightyColumns) {
  const Screen screen = rowsWithBlanks({});
  const TextLayout layout = textLayout({80, 25, 0, 0}, true, screen);
  EXPECT_TRUE(layout.fits);
  EXPECT_EQ(layout.top, 1);
  EXPECT_EQ(layout.left, 1);
  // Counted in double-width characters: 40 of them take 80 terminal columns, which is why 79
  // columns do not fit.
  EXPECT_EQ(layout.lineWidth, 40);
  EXPECT_FALSE(textLayout({79, 25, 0, 0}, true, screen).fits);
  EXPECT_EQ(textLayout({79, 25, 0, 0}, true, screen).neededColumns, 80);
}

TEST(TextLayouts, SingleWidthIsCentred) {
  const Screen screen = rowsWithBlanks({});
  const TextLayout exact = textLayout({40, 25, 0, 0}, false, screen);
  EXPECT_TRUE(exact.fits);
  EXPECT_EQ(exact.left, 1);
  const TextLayout wide = textLayout({80, 25, 0, 0}, false, screen);
  // Half the free columns go to the left: (80 - 40) / 2 + 1 = 21. Odd remainders round down, so
  // 101 columns give 30 + 1 = 31, and 30 rows give (30 - 25) / 2 + 1 = 3.
  EXPECT_EQ(wide.left, 21);
  EXPECT_EQ(wide.top, 1);
  const TextLayout big = textLayout({101, 30, 0, 0}, false, screen);
  EXPECT_EQ(big.left, 31);
  EXPECT_EQ(big.top, 3);
  EXPECT_FALSE(textLayout({39, 25, 0, 0}, false, screen).fits);
}

// A short terminal shows a screen when the screen has as many rows to spare as the
// terminal lacks; the message then asks for the rows this screen needs.
TEST(TextLayouts, ShortTerminalsLeaveOutWhatTheScreenCanSpare) {
  struct Case {
    const char* name;
    Screen screen;
    int rows;
    bool fits;
    int neededRows;
  };
  Screen graphics;
  graphics.setMode(kCgaMode);
  // The rows needed are 25 less those to spare: two blank rows give 23, three give 22. A screen
  // with nothing to spare still needs only 24, since one row may go regardless. A graphics screen
  // needs 2 whatever it shows.
  const Case cases[] = {
      {"nothing to spare, 24 rows: row 25 goes", rowsWithBlanks({}), 24, true, 24},
      {"nothing to spare, 23 rows", rowsWithBlanks({}), 23, false, 24},
      {"two to spare, 23 rows", rowsWithBlanks({5, 25}), 23, true, 23},
      {"two to spare, 22 rows", rowsWithBlanks({5, 25}), 22, false, 23},
      {"three to spare, 22 rows", rowsWithBlanks({5, 6, 25}), 22, true, 22},
      {"a picture fits any rows", graphics, 5, true, 2},
      {"but one", graphics, 1, false, 2},
  };
  for (const Case& test : cases) {
    const TextLayout layout = textLayout({80, test.rows, 0, 0}, true, test.screen);
    EXPECT_EQ(layout.fits, test.fits) << test.name;
    EXPECT_EQ(layout.neededRows, test.neededRows) << test.name;
    // Holds for the cases that do not fit as well: rowsShown is the terminal's height there too.
    EXPECT_EQ(layout.rowsShown, test.rows) << test.name;
    EXPECT_EQ(layout.top, 1) << test.name;
  }
  // A wide enough terminal of 25 rows or more leaves nothing out; one too narrow asks
  // for no fewer rows than 24 all the same.
  const TextLayout tall = textLayout({80, 25, 0, 0}, true, rowsWithBlanks({5, 25}));
  EXPECT_EQ(tall.rowsShown, 25);
  EXPECT_EQ(std::count(tall.leftOut.begin(), tall.leftOut.end(), true), 0);
  EXPECT_EQ(textLayout({60, 25, 0, 0}, true, rowsWithBlanks({5, 6, 25})).neededRows, 24);
}

TEST(TextLayouts, ShownRowSkipsTheRowsLeftOut) {
  const TextLayout layout = textLayout({80, 22, 0, 0}, true, rowsWithBlanks({5, 6, 25}));
  ASSERT_TRUE(layout.fits);
  // leftOut is indexed by the screen's own row numbers, which start at 1.
  EXPECT_TRUE(layout.leftOut[5] && layout.leftOut[6] && layout.leftOut[25]);
  EXPECT_EQ(layout.shownRow(4), 4);
  // Rows 5 and 6 are gone above it, so 7 - 2 = 5; likewise row 24 lands on 22, the terminal's last
  // row. Row 4 lies above both and does not move.
  EXPECT_EQ(layout.shownRow(7), 5);
  EXPECT_EQ(layout.shownRow(24), 22);
}

// Which rows a short terminal leaves out, for screens built row by row.
struct LeftOutCase {
  const char* name;
  std::vector<std::pair<int, std::string>> rows;  // row and its text; the rest blank
  int cursorRow;
  // How many rows are wanted, not how many must come back: the expected list is shorter when the
  // screen has fewer to spare.
  int count;
  // Compared element by element, so the rows must be listed from top to bottom.
  std::vector<int> leftOut;
};

void PrintTo(const LeftOutCase& c, std::ostream* out) { *out << c.name; }

class RowsLeftOut : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(RowsLeftOut, AreBlankOrRepeatedRowsNotTheCursors) {
  Screen screen;
  screen.clear(7, 0);
  std::string full(kColumns, 'x');
  for (const auto& [row, text] : GetParam().rows) {
    screen.locate(row, 1);
    // "*" stands for a row filled across all kColumns.
    screen.putText(text == "*" ? full : text, 7, 0);
  }
  // Placed after the drawing, which moves the cursor about.
  screen.locate(GetParam().cursorRow, 1);
  EXPECT_EQ(rowsLeftOut(screen, GetParam().count), GetParam().leftOut) << GetParam().name;
}

// Starts from 25 different texts, so that only the changes create blank or repeated rows. Row
// numbers in changes must lie in 1 to kRows, as row n is written at index n - 1.
std::vector<std::pair<int, std::string>> everyRow(std::initializer_list<std::pair<int, std::string>> changes) {
  std::vector<std::pair<int, std::string>> rows;
  for (int row = 1; row <= kRows; ++row) rows.emplace_back(row, "row " + std::to_string(row));
  for (const auto& [row, text] : changes) rows[row - 1].second = text;
  return rows;
}

// Spare rows are taken from the bottom up: of blanks 4, 9, 17 and 24, three wanted gives 9, 17,
// 24. In a run of equal rows the first stays, so 20 to 23 yields 21, 22, 23 even when five are
// wanted. The cursor's row stays too: with 20 to 22 equal and the cursor on 21, only 22 goes. If
// nothing can be spared, one row goes anyway: 25, or 1 when the cursor is on 25. That fallback
// does not top up a short list, so blank row 8 with two wanted gives just 8.
INSTANTIATE_TEST_SUITE_P(
    Screens, RowsLeftOut,
    ::testing::Values(
        LeftOutCase{"menu_two_blank_rows_at_the_bottom", {{1, "*"}, {23, "*"}}, 12, 1, {25}},
        LeftOutCase{"blank_row_in_the_middle", everyRow({{10, " "}}), 5, 1, {10}},
        LeftOutCase{"frame_repeats_its_empty_rows", everyRow({{21, "|  |"}, {22, "|  |"}}), 5, 1, {22}},
        LeftOutCase{"not_the_cursors_row", everyRow({{25, " "}, {3, " "}}), 25, 1, {3}},
        LeftOutCase{"nothing_blank_keeps_the_top", everyRow({}), 12, 1, {25}},
        LeftOutCase{"nothing_blank_cursor_at_the_bottom", everyRow({}), 25, 1, {1}},
        LeftOutCase{
            "the_lowest_three_top_to_bottom", everyRow({{4, " "}, {9, " "}, {17, " "}, {24, " "}}), 1, 3, {9, 17, 24}},
        LeftOutCase{"a_run_of_repeats_keeps_its_first",
                    everyRow({{20, "|  |"}, {21, "|  |"}, {22, "|  |"}, {23, "|  |"}}),
                    1,
                    5,
                    {21, 22, 23}},
        LeftOutCase{"repeats_around_the_cursor", everyRow({{20, "|  |"}, {21, "|  |"}, {22, "|  |"}}), 21, 2, {22}},
        LeftOutCase{"too_few_to_spare", everyRow({{8, " "}}), 1, 2, {8}},
        LeftOutCase{"none_to_spare_for_two", everyRow({}), 12, 2, {25}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureLayouts, FourByThreeCentred) {
  // 80x25 cells of 10x20 pixels: 500 pixels high, so 666 wide: 67 columns.
  const PictureLayout tall = pictureLayout({80, 25, 0, 0});
  EXPECT_EQ(tall.rows, 25);
  EXPECT_EQ(tall.columns, 67);
  // (80 - 67) / 2 rounds down to 6 columns before the picture.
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

// Sixel and kitty images take the text screens' pixels, at a whole scale of 320x240
// where that fills 90% of the largest 4:3 size, else at that size.
TEST(PictureLayouts, ImagesFillTheTextScreensPixels) {
  // Images are centred within the text's block, not the whole terminal. In 100x40 the 80x25 text
  // starts at row 8, column 11; an image of 64x24 cells adds 0 rows and 8 columns, giving 8 and
  // 19. Sixel keeps one row spare and centres in the rest: a one-row image in 25 rows starts at 12
  // for sixel but 13 for kitty.
  struct Case {
    const char* name;
    TerminalSize size;
    bool doubleWidth;
    ImageBounds bounds;
    ImageLayout expected;  // top, left, columns, rows, width, height, cell width and height, pixels known
  };
  // Cells covered round up and pixels round down: 23 rows of 19 are 437 high, 437 * 4 / 3 gives
  // 582 wide, and 582 / 9 takes 65 columns. The bounds apply before the scale is chosen: 1000x1000
  // allows 1000x750 at 4:3, and three times 320x240, 960x720, fills 96% of that. In 400x300 a
  // single 320x240 fills just 80%, so the full size is used.
  const Case cases[] = {
      {"twice 320x240 on 10x20 cells, the last row spare",
       {80, 25, 800, 500},
       true,
       kSixelBounds,
       {1, 9, 64, 24, 640, 480, 10, 20, true}},
      {"a TrueType font's 9x19 cells: 4:3 at full height less the spare row",
       {80, 24, 720, 456},
       true,
       kSixelBounds,
       {1, 8, 65, 23, 582, 437, 9, 19, true}},
      {"the same for kitty, at the full 24 rows",
       {80, 24, 720, 456},
       true,
       kKittyBounds,
       {1, 7, 68, 24, 608, 456, 9, 19, true}},
      {"twice 320x240 fills 96% of 666x500",
       {80, 25, 720, 500},
       true,
       kKittyBounds,
       {1, 5, 72, 24, 640, 480, 9, 20, true}},
      {"twice 320x240 fills 87% of 733x550: the full size",
       {80, 25, 880, 550},
       true,
       kKittyBounds,
       {1, 7, 67, 25, 733, 550, 11, 22, true}},
      {"no pixels told: 10x20 cells, the text's 80x25 in a larger terminal",
       {100, 40, 0, 0},
       true,
       kKittyBounds,
       {8, 19, 64, 24, 640, 480, 10, 20, false}},
      {"one column a cell: the 40 the text takes",
       {80, 25, 800, 500},
       false,
       kKittyBounds,
       {6, 21, 40, 15, 400, 300, 10, 20, true}},
      {"vast claimed pixels: within xterm's 1000x1000",
       {80, 25, 65535, 65535},
       true,
       kSixelBounds,
       {12, 40, 2, 1, 960, 720, 819, 2621, true}},
      {"vast claimed pixels: kitty's bound",
       {80, 25, 65535, 65535},
       true,
       kKittyBounds,
       {13, 39, 3, 1, 1920, 1440, 819, 2621, true}},
      {"too small for 320x240: the largest 4:3 image",
       {40, 25, 240, 250},
       false,
       kSixelBounds,
       {4, 1, 40, 18, 240, 180, 6, 10, true}},
  };
  for (const Case& test : cases) {
    const ImageLayout layout = imageLayout(test.size, test.doubleWidth, test.bounds);
    // Compares the whole layout at once, so the message spells out the computed size and position
    // to show which part differs.
    EXPECT_EQ(layout, test.expected) << test.name << ": " << layout.width << "x" << layout.height << " at "
                                     << layout.top << "," << layout.left << " " << layout.columns << "x" << layout.rows;
  }
}

}  // namespace
}  // namespace quirk
