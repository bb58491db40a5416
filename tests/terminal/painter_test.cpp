/*
 * Checks the screen painter by feeding its bytes to a VtModel, a model of a terminal, and looking
 * at the cells, cursor and pixels that result. The Painter fixture joins a Screen, a ScreenPainter
 * and a model; its paint() passes the bytes straight on, so the model stays in step with what the
 * painter takes to be on the terminal. This matters because the painter sends only differences: a
 * full redraw is proved with a new, empty model. PainterGraphics adds pictures drawn as symbols,
 * sixel or kitty images. Some tests boot the emulated machine, press keys and paint the screen it
 * ends on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/host/cp437.h"
#include "frontend/terminal/chafamatcher.h"
#include "frontend/terminal/pixelimages.h"
#include "frontend/terminal/screenpainter.h"
#include "machine/drawing.h"
#include "tests/support/boot.h"
#include "tests/terminal/vtmodel.h"

namespace quirk {
namespace {

using test::VtModel;

// The PC and ANSI number the colours differently: PC blue, 1, is ansi:4 and PC yellow, 14, is
// ansi:11.
std::string ansi(int pc) { return "ansi:" + std::to_string(ansiColor(pc)); }

// A painter, the terminal it draws on, and a screen to draw.
class Painter : public ::testing::Test {
 protected:
  // The size is kept because the picture tests work out their layouts from it. A cell measures the
  // pixel size over the cells, so 800x500 on 80x25 gives 10x20, which is also what the model gets
  // when no pixel size is known.
  void start(PainterConfig config, TerminalSize size) {
    size_ = size;
    painter_ = std::make_unique<ScreenPainter>(config, size, TerminalText{}, makeChafaMatcher);
    const bool pixels = size.pixelWidth > 0 && size.pixelHeight > 0;
    vt_ = std::make_unique<VtModel>(size.columns, size.rows, pixels ? size.pixelWidth / size.columns : 10,
                                    pixels ? size.pixelHeight / size.rows : 20);
  }
  // Paints and returns the bytes sent.
  std::string paint() {
    // The painter appends to the string it is given, so a new one each time holds the bytes of
    // this paint alone.
    std::string out;
    painter_->paint(screen_, out);
    vt_->feed(out);
    return out;
  }
  void write(int row, int column, std::string_view text, int fg, int bg) {
    screen_.locate(row, column);
    screen_.putText(text, fg, bg);
  }
  // The whole text screen as the terminal shows it, at the given place.
  void expectShown(int top, int left) {
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const Cell& cell = screen_.cell(row, column);
        // Places count from 1 on both sides: with top 1 and left 21, the PC's cell 25,40 is looked
        // for at 25,60.
        const VtModel::Cell& shown = vt_->at(top + row - 1, left + column - 1);
        // A cell that holds code 0 counts as a blank. The first wrong cell ends the check, so a
        // shifted screen does not give a thousand failures.
        ASSERT_EQ(shown.ch, cell.ch == 0 ? U' ' : cp437ToUnicode(cell.ch)) << row << "," << column;
        ASSERT_EQ(shown.fg, ansi(cell.fg)) << row << "," << column;
        ASSERT_EQ(shown.bg, ansi(cell.bg)) << row << "," << column;
      }
    }
  }

  TerminalSize size_;
  Screen screen_;
  std::unique_ptr<ScreenPainter> painter_;
  std::unique_ptr<VtModel> vt_;
};

TEST_F(Painter, CentresTheScreenOneColumnPerCell) {
  // 40 cells on 80 columns leave a margin of 20 on each side, so the PC's column 1 is the
  // terminal's column 21.
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  screen_.clear(15, 1);
  write(1, 1, "\xc9\xcd\xbb", 12, 1);  // box corners in cp437
  write(13, 15, "Pendulum", 0, 15);
  write(25, 40, "\x01", 14, 4);  // the last cell, a smiley
  paint();
  expectShown(1, 21);
  EXPECT_EQ(vt_->text(1, 21, 3), "╔═╗");
  EXPECT_EQ(vt_->text(25, 60, 1), "☺");
  EXPECT_EQ(vt_->at(1, 20).bg, ansi(0));  // outside the PC screen: its black border
  EXPECT_FALSE(vt_->doubleWidth(1));
  // unknown() holds what the model could not make sense of. The message is built only on failure,
  // so front() is not called on an empty list.
  EXPECT_TRUE(vt_->unknown().empty()) << vt_->unknown().front();
}

TEST_F(Painter, DoubleWidthLinesOnEveryRow) {
  start({true, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  write(3, 1, "Make Your Choice:", 11, 0);
  paint();
  for (int row = 1; row <= kRows; ++row) EXPECT_TRUE(vt_->doubleWidth(row)) << row;
  // A double-width line has 40 places on 80 columns, so the screen fills the width and begins at
  // column 1.
  expectShown(1, 1);
  EXPECT_EQ(vt_->text(3, 1, 17), "Make Your Choice:");
}

TEST_F(Painter, TrueColorGivesThePcColoursExactly) {
  start({false, ColorDepth::trueColor, TerminalGraphics::symbols}, {40, 25, 0, 0});
  write(1, 1, "A", 6, 9);
  paint();
  // With sixteen colours the shades are left to the terminal's palette; here the painter sends the
  // PC's own values, brown with its green at half strength.
  EXPECT_EQ(vt_->at(1, 1).fg, "rgb:170,85,0");  // brown
  EXPECT_EQ(vt_->at(1, 1).bg, "rgb:85,85,255");
}

TEST_F(Painter, IdlePresentSendsNothing) {
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  write(5, 5, "hello", 7, 0);
  EXPECT_FALSE(paint().empty());
  EXPECT_EQ(paint(), "");
  EXPECT_EQ(paint(), "");
  // A change that leaves every cell as it was sends nothing but still counts as seen.
  write(5, 5, "hello", 7, 0);
  // The write also leaves the cursor where it was. Had the cursor moved, bytes would follow even
  // with every cell unchanged.
  EXPECT_EQ(paint(), "");
}

TEST_F(Painter, SendsOnlyTheChangedCells) {
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  screen_.clear(15, 0);
  write(14, 10, "  Optics  ", 15, 0);
  write(15, 10, "  Rocket  ", 15, 0);
  paint();
  // The bar moves down one line: two rows recoloured, nothing else.
  write(14, 10, "  Optics  ", 15, 0);
  write(15, 10, "  Rocket  ", 0, 15);
  const std::string out = paint();
  // Row 14 was written again just as it stood, so only the ten cells of row 15, now black on
  // white, go out.
  EXPECT_EQ(vt_->cellsWritten(), 10);
  EXPECT_LT(out.size(), 40u);
  expectShown(1, 21);

  write(1, 1, "x", 15, 0);
  write(1, 40, "y", 15, 0);
  paint();
  EXPECT_EQ(vt_->cellsWritten(), 2);  // far apart: two cursor moves, not a whole row
  expectShown(1, 21);
}

TEST_F(Painter, CursorShownOnlyWhenTheScreenShowsIt) {
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  paint();
  EXPECT_FALSE(vt_->cursorVisible());
  screen_.setCursorVisible(true);
  screen_.locate(25, 3);
  paint();
  EXPECT_TRUE(vt_->cursorVisible());
  EXPECT_EQ(vt_->cursorRow(), 25);
  // PC column 3 plus the margin of 20.
  EXPECT_EQ(vt_->cursorColumn(), 23);
  // Moving a visible cursor is a change even when no cell changed.
  screen_.locate(24, 1);
  EXPECT_NE(paint(), "");
  EXPECT_EQ(vt_->cursorRow(), 24);
  EXPECT_EQ(vt_->cursorColumn(), 21);
  screen_.setCursorVisible(false);
  paint();
  EXPECT_FALSE(vt_->cursorVisible());
}

TEST_F(Painter, TooSmallShowsAMessageUntilItGrows) {
  // Double-width lines need 80 columns, so 60 are too few although the rows would do.
  start({true, ColorDepth::sixteen, TerminalGraphics::symbols}, {60, 25, 0, 0});
  write(1, 1, "menu", 7, 0);
  paint();
  EXPECT_TRUE(painter_->showingTooSmall());
  std::string shown;
  // The message's 51 characters fit on one row of 60 columns, so it can be searched for whole.
  for (int row = 1; row <= 25; ++row) shown += vt_->text(row, 1, 60) + "\n";
  EXPECT_NE(shown.find("Please make the terminal at least 80x24 (now 60x25)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("--display window"), std::string::npos) << shown;
  write(2, 1, "more", 7, 0);
  EXPECT_EQ(paint(), "");  // the message stays as it is

  std::string out;
  // resize() draws by itself, with no paint() after it. The text put in row 2 while the message
  // stood must appear too, so the painter has to work from the screen as it is now.
  painter_->resize({80, 25, 0, 0}, out);
  VtModel bigger(80, 25);
  bigger.feed(out);
  EXPECT_FALSE(painter_->showingTooSmall());
  EXPECT_EQ(bigger.text(1, 1, 4), "menu");
  EXPECT_EQ(bigger.text(2, 1, 4), "more");
  EXPECT_TRUE(bigger.doubleWidth(1));
}

TEST_F(Painter, RepaintDrawsEverythingAgain) {
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  write(10, 10, "kept", 14, 1);
  paint();
  std::string out;
  painter_->repaint(out);
  // The new model starts empty, so anything the painter left out as already shown would be missing
  // from it.
  VtModel fresh(80, 25);
  fresh.feed(out);
  EXPECT_EQ(fresh.text(10, 30, 4), "kept");
  EXPECT_EQ(fresh.at(10, 30).bg, ansi(1));
  EXPECT_FALSE(fresh.cursorVisible());
}

TEST_F(Painter, TwentyFourRowsLeaveOutOneAndMoveTheRestUp) {
  start({true, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 24, 0, 0});
  // Row 10 stays blank and is the one the painter can drop to fit 25 rows into 24.
  for (int row = 1; row <= kRows; ++row) {
    if (row != 10) write(row, 1, "row " + std::to_string(row), 7, 0);
  }
  screen_.setCursorVisible(true);
  screen_.locate(20, 3);
  paint();
  EXPECT_EQ(vt_->text(9, 1, 5), "row 9");
  EXPECT_EQ(vt_->text(10, 1, 6), "row 11");
  EXPECT_EQ(vt_->text(24, 1, 6), "row 25");
  // The cursor moves up with its text: PC row 20 is shown one line higher because the dropped row
  // lies above it.
  EXPECT_EQ(vt_->cursorRow(), 19);
  EXPECT_EQ(vt_->cursorColumn(), 3);
  for (int row = 1; row <= 24; ++row) EXPECT_TRUE(vt_->doubleWidth(row)) << row;

  // Another row goes blank instead: only the rows between the two move.
  write(10, 1, "row 10", 7, 0);
  write(22, 1, "      ", 7, 0);
  // write() moved the cursor, so it is put back before the paint.
  screen_.locate(20, 3);
  paint();
  EXPECT_EQ(vt_->text(10, 1, 6), "row 10");
  EXPECT_EQ(vt_->text(21, 1, 6), "row 21");
  EXPECT_EQ(vt_->text(22, 1, 6), "row 23");
  EXPECT_TRUE(vt_->unknown().empty()) << vt_->unknown().front();
}

TEST_F(Painter, HiddenCursorIsParkedWhereThePcHasIt) {
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  write(14, 11, "   Pendulum        ", 15, 1);
  paint();
  EXPECT_FALSE(vt_->cursorVisible());
  EXPECT_EQ(vt_->cursorRow(), 14);
  // The 19 characters written from column 11 leave the PC's cursor at column 30, and the margin
  // adds 20.
  EXPECT_EQ(vt_->cursorColumn(), 20 + 30);
  // Moving the hidden cursor alone is a change too.
  screen_.locate(3, 5);
  EXPECT_NE(paint(), "");
  EXPECT_EQ(vt_->cursorRow(), 3);
  EXPECT_EQ(vt_->cursorColumn(), 25);
}

// The real choosers, run headless to the keys, then painted: the terminal's cursor ends
// on the selected item.
struct ChooserCase {
  const char* name;
  std::string command;
  std::string keys;
  std::string item;  // on the cursor's row, around the cursor
  bool onBar;        // the cursor's cell is on the white bar
};

void PrintTo(const ChooserCase& c, std::ostream* out) { *out << c.name; }

class CursorOnTheSelection : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(CursorOnTheSelection, AfterEveryRepaint) {
  test::TempDisk disk;
  disk.write("setup.dat", test::defaultSetupDat());
  const test::RunResult run = test::boot(disk, GetParam().command, GetParam().keys);
  // A terminal of 40 columns has no margins, so its columns are the PC's.
  ScreenPainter painter({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {40, 25, 0, 0});
  VtModel vt(40, 25);
  std::string out;
  painter.paint(run.screen, out);
  vt.feed(out);
  const int row = vt.cursorRow();
  const std::string line = vt.text(row, 1, 40);
  const std::size_t at = line.find(GetParam().item);
  ASSERT_NE(at, std::string::npos) << GetParam().name << ": cursor on row " << row << ": " << line;
  // The cursor is within the item's text, or just after it.
  const int first = static_cast<int>(vt.text(row, 1, 40).substr(0, at).size()) + 1;
  // The cursor may stand up to three columns before the item and as far as the place just after
  // its last letter.
  EXPECT_GE(vt.cursorColumn(), first - 3) << GetParam().name << ": " << line;
  EXPECT_LE(vt.cursorColumn(), first + static_cast<int>(GetParam().item.size())) << GetParam().name << ": " << line;
  // Checked in both directions: a case with onBar false fails if the cursor does stand on white.
  EXPECT_EQ(vt.at(row, vt.cursorColumn()).bg == ansi(15), GetParam().onBar) << GetParam().name;
}

// The first x leaves the notice, and the x after the pause leaves the splash for the menu. Down,
// Down, Up from the first item ends on the second, and Up on the first item stays there. In SETUP
// each Enter accepts one question and goes on to the next.
INSTANTIATE_TEST_SUITE_P(
    Choosers, CursorOnTheSelection,
    ::testing::Values(ChooserCase{"menu_first_item", "PICKER7", "x{pause 5}x", "Pendulum", true},
                      ChooserCase{"menu_after_down", "PICKER7", "x{pause 5}x{Down}", "Optics", true},
                      ChooserCase{"menu_after_down_down_up", "PICKER7", "x{pause 5}x{Down}{Down}{Up}", "Optics", true},
                      ChooserCase{"menu_up_at_the_top", "PICKER7", "x{pause 5}x{Up}", "Pendulum", true},
                      ChooserCase{"monitor", "SETUP", "", "Enhanced Graphics", true},
                      ChooserCase{"monitor_after_up", "SETUP", "{Up}", "Color Graphics", true},
                      ChooserCase{"yes_no_drawn_first", "SETUP", "{Enter}", "No", true},
                      ChooserCase{"yes_no_after_left", "SETUP", "{Enter}{Left}", "Yes", true},
                      ChooserCase{"confirmation", "SETUP", "{Enter}{Enter}{Enter}{Enter}{Enter}", "Yes", true},
                      ChooserCase{"colour_picker_samples", "SETUP", "{Enter}{Enter}{Enter}{Enter}{Up}",
                                  "Highlight Color", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal whose clear leaves the background in force (tmux) is cleared in black, and
// the blanks the clear left are not written again: every cell still looks as it does
// where margins and blanks are written out, in fewer bytes.
TEST(ClearKeepingBackground, ShowsTheSameCellsWithoutWritingTheBlanks) {
  test::TempDisk disk;
  disk.write("setup.dat", test::defaultSetupDat());
  disk.write("go.bat", "ECHO OFF\r\nPICKER7\r\n");
  struct Step {
    const char* name;
    std::string keys;  // to the screen painted
    TerminalSize size;
  };
  const Step steps[] = {
      {"notice", "", {80, 24, 0, 0}},
      {"splash", "x", {80, 24, 0, 0}},
      {"menu", "x{pause 5}x", {80, 24, 0, 0}},
      {"menu_after_down", "x{pause 5}x{Down}", {80, 24, 0, 0}},
      {"too_small", "x{pause 5}x{Down}", {30, 10, 0, 0}},
      {"menu_again", "x{pause 5}x{Down}", {100, 30, 0, 0}},
  };
  for (ColorDepth colors : {ColorDepth::sixteen, ColorDepth::trueColor}) {
    // The two painters differ in clearKeepsBackground alone, so a difference in cells can come
    // from nothing else.
    const PainterConfig written{false, colors, TerminalGraphics::symbols};
    PainterConfig cleared = written;
    cleared.clearKeepsBackground = true;
    ScreenPainter plain(written, steps[0].size, TerminalText{}, makeChafaMatcher);
    ScreenPainter tmux(cleared, steps[0].size, TerminalText{}, makeChafaMatcher);
    std::unique_ptr<VtModel> plainVt;
    std::unique_ptr<VtModel> tmuxVt;
    // A painter keeps the screen it painted to draw it again: each stays.
    std::vector<std::unique_ptr<test::RunResult>> runs;
    for (const Step& step : steps) {
      const std::string name = std::string(step.name) + (colors == ColorDepth::sixteen ? " (16 colours)" : " (24-bit)");
      std::string plainOut;
      std::string tmuxOut;
      // On the first step there is no model yet, so both painters are resized to the size they
      // already have and draw from the start. Later this happens only when the size changes,
      // because a model's size is fixed; otherwise the steps build on what is shown.
      if (!plainVt || step.size != plain.size()) {
        plainVt = std::make_unique<VtModel>(step.size.columns, step.size.rows);
        tmuxVt = std::make_unique<VtModel>(step.size.columns, step.size.rows);
        plain.resize(step.size, plainOut);
        tmux.resize(step.size, tmuxOut);
      }
      // The machine is booted anew for each step and replays all the keys. The result sits behind
      // a pointer so that its screen keeps its address when the vector grows.
      runs.push_back(std::make_unique<test::RunResult>(test::boot(disk, "GO", step.keys)));
      // The paint goes into the same string after the resize, so the model sees both in the order
      // they were sent.
      plain.paint(runs.back()->screen, plainOut);
      tmux.paint(runs.back()->screen, tmuxOut);
      plainVt->feed(plainOut);
      tmuxVt->feed(tmuxOut);
      // Equal sizes are allowed, since a step may have no blanks to save.
      EXPECT_LE(tmuxOut.size(), plainOut.size()) << name;
      for (int row = 1; row <= step.size.rows; ++row) {
        for (int column = 1; column <= step.size.columns; ++column) {
          const VtModel::Cell& want = plainVt->at(row, column);
          const VtModel::Cell& got = tmuxVt->at(row, column);
          ASSERT_EQ(got.ch, want.ch) << name << " " << row << "," << column;
          ASSERT_EQ(got.bg, want.bg) << name << " " << row << "," << column;
          // A blank shows no foreground, so a different one there makes no visible difference.
          if (want.ch != U' ') {
            ASSERT_EQ(got.fg, want.fg) << name << " " << row << "," << column;
          }
        }
      }
      EXPECT_TRUE(tmuxVt->unknown().empty()) << tmuxVt->unknown().front();
    }
  }
}

// Every screen of the disk in a terminal shorter than 25 rows: each has rows to spare
// (blank, or repeating the row above), setup's closing screen the fewest.
struct ShortScreenCase {
  const char* name;
  bool settings;  // a setup.dat on the disk
  std::string command;
  std::string keys;
  int spare;  // rows the screen can leave out
};

void PrintTo(const ShortScreenCase& c, std::ostream* out) { *out << c.name; }

class ShortTerminal : public ::testing::TestWithParam<ShortScreenCase> {};

// Tries each screen on terminals of 24 down to 21 rows, which means leaving out one to four rows,
// and expects either the screen without those rows or the request for a larger terminal.
TEST_P(ShortTerminal, ShowsEveryScreenThatCanSpareTheRows) {
  const ShortScreenCase& screen = GetParam();
  test::TempDisk disk;
  if (screen.settings) disk.write("setup.dat", "2\r\n1\r\n14\r\n\"A:\"\r\n1\r\n0\r\n0\r\n");
  const test::RunResult run = test::boot(disk, screen.command, screen.keys, false);
  // Asking for all 25 rows yields as many as the screen can spare, which pins down the number
  // given in the table.
  ASSERT_EQ(rowsLeftOut(run.screen, kRows).size(), static_cast<std::size_t>(screen.spare));
  for (int rows = 24; rows >= 21; --rows) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    ScreenPainter painter({true, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, rows, 0, 0});
    VtModel vt(80, rows);
    std::string out;
    painter.paint(run.screen, out);
    vt.feed(out);
    // The closing screen spares 2 rows, so 24 and 23 rows are enough; at 22 and 21 the message
    // must ask for 25 - 2 = 23.
    const bool fits = kRows - rows <= screen.spare;
    ASSERT_EQ(painter.showingTooSmall(), !fits);
    if (!fits) {
      std::string shown;
      for (int row = 1; row <= rows; ++row) shown += vt.text(row, 1, 80) + " ";
      const std::string needed = "at least 80x" + std::to_string(kRows - screen.spare) + " (now 80x";
      EXPECT_NE(shown.find(needed), std::string::npos) << shown;
      continue;
    }
    // The rows shown are the screen's own, in order, less those left out.
    const std::vector<int> leftOut = rowsLeftOut(run.screen, kRows - rows);
    // Counts terminal rows and moves on only when a PC row is shown. If row 10 alone is left out,
    // row 11 is compared with terminal row 10.
    int shownRow = 1;
    for (int row = 1; row <= kRows; ++row) {
      if (std::find(leftOut.begin(), leftOut.end(), row) != leftOut.end()) continue;
      EXPECT_EQ(vt.text(shownRow, 1, 40), run.row(row)) << "row " << row;
      ++shownRow;
    }
    EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
  }
}

// The menu spares exactly 4 rows and so just fits the smallest size tried, while the closing
// screen is the one case here that has to give way.
INSTANTIATE_TEST_SUITE_P(
    Screens, ShortTerminal,
    ::testing::Values(ShortScreenCase{"missing_settings", false, "PICKER7", "", 21},
                      ShortScreenCase{"intro_notice", true, "PICKER7", "", 6},
                      ShortScreenCase{"menu", true, "PICKER7", "x{pause 5}x", 4},
                      ShortScreenCase{"monitor", false, "SETUP", "", 10},
                      ShortScreenCase{"mouse", false, "SETUP", "{Enter}", 8},
                      ShortScreenCase{"sound", false, "SETUP", "{Enter}{Enter}", 6},
                      ShortScreenCase{"metric", false, "SETUP", "{Enter}{Enter}{Enter}", 4},
                      ShortScreenCase{"colour_picker", false, "SETUP", "{Enter}{Enter}{Enter}{Enter}", 12},
                      ShortScreenCase{"confirmation", false, "SETUP", "{Enter}{Enter}{Enter}{Enter}{Enter}", 8},
                      ShortScreenCase{"closing", false, "SETUP", "{Enter}{Enter}{Enter}{Enter}{Enter}y", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The string holds pairs in the form of terminfo's acsc: the VT100 name of a character, then the
// byte to send for it, here the same one. The other two fields switch the line-drawing set on and
// off.
const AlternateCharset kXtermLineDrawing{"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B"};

TEST_F(Painter, LinuxConsoleShowsBrightBackgroundsAsTheirDarkTwins) {
  start({false, ColorDepth::sixteenDarkBackgrounds, TerminalGraphics::symbols}, {80, 25, 0, 0});
  struct Case {
    int fg, bg;
    int shownFg, shownBg;
  };
  // Bright backgrounds lose their high bit, so 15 becomes 7 and 8 becomes 0, and the text changes
  // only where it would otherwise come to match the background. The shown numbers are in ANSI
  // order, which is why 14 on 1 is expected as 11 on 4.
  const Case cases[] = {
      {0, 15, 0, 7},    // the bar: black on light grey
      {14, 15, 11, 7},  // a hotkey letter on the bar
      {7, 15, 15, 7},   // light grey text would vanish on light grey: white instead
      {15, 15, 7, 7},   // meant to be invisible, and stays so
      {12, 8, 9, 0},    // dark grey background shows black
      {14, 1, 11, 4},   // dark backgrounds as they are
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) write(1, static_cast<int>(i) + 1, "A", cases[i].fg, cases[i].bg);
  paint();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each case has its own cell in row 1, which begins at column 21 behind the margin.
    const VtModel::Cell& shown = vt_->at(1, 21 + static_cast<int>(i));
    EXPECT_EQ(shown.fg, "ansi:" + std::to_string(cases[i].shownFg)) << cases[i].fg << " on " << cases[i].bg;
    EXPECT_EQ(shown.bg, "ansi:" + std::to_string(cases[i].shownBg)) << cases[i].fg << " on " << cases[i].bg;
  }
}

struct CharsetCase {
  const char* name;
  TerminalText text;
  std::string frame;  // how row 1 shows: corner, line, corner
  std::string rest;   // row 2: arrow, e acute, smiley
};

void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.name; }

class PainterCharsets : public ::testing::TestWithParam<CharsetCase> {};

// The 1 added to each rfind() turns npos into 0, so output that holds neither switching sequence
// compares 0 with 0 and passes.
TEST_P(PainterCharsets, DrawLinesAndOnlyWhatFits) {
  ScreenPainter painter({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {40, 25, 0, 0}, GetParam().text);
  Screen screen;
  screen.locate(1, 1);
  screen.putText("\xc9\xcd\xbb", 7, 0);  // double-line corners
  screen.locate(2, 1);
  screen.putText("\x18\x82\x01", 7, 0);  // up arrow, e acute, smiley
  std::string out;
  painter.paint(screen, out);
  VtModel vt(40, 25);
  vt.feed(out);
  // The same three codes give double lines in UTF-8, single lines from the VT100 set, which has no
  // double ones, and plain ASCII where there is no such set.
  EXPECT_EQ(vt.text(1, 1, 3), GetParam().frame) << GetParam().name;
  // Without UTF-8 the arrow still has a likeness in ^, while é and the smiley become question
  // marks.
  EXPECT_EQ(vt.text(2, 1, 3), GetParam().rest) << GetParam().name;
  // Every paint ends in the ordinary set, so nothing else is drawn with lines.
  EXPECT_GE(out.rfind("\x1b(B") + 1, out.rfind("\x1b(0") + 1) << GetParam().name;
  EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
}

// ANSI_X3.4-1968 is the name under which glibc reports plain ASCII.
INSTANTIATE_TEST_SUITE_P(
    Locales, PainterCharsets,
    ::testing::Values(CharsetCase{"utf8", {"UTF-8", kXtermLineDrawing}, "╔═╗", "↑é☺"},
                      CharsetCase{"ascii_with_line_drawing", {"ANSI_X3.4-1968", kXtermLineDrawing}, "┌─┐", "^??"},
                      CharsetCase{"ascii_without_line_drawing", {"ANSI_X3.4-1968", {}}, "+-+", "^??"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PainterLatin1, SendsWhatFitsInTheLocalesOwnBytes) {
  ScreenPainter painter({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {40, 25, 0, 0},
                        {"ISO-8859-1", kXtermLineDrawing});
  Screen screen;
  screen.locate(1, 1);
  screen.putText("\x82\xcd\x9c", 7, 0);  // e acute, a double line, the pound sign
  std::string out;
  painter.paint(screen, out);
  // é goes out as the byte E9 and the pound sign as A3. The double line has no place in Latin-1,
  // so it is sent as q between the two switches, and all three follow one another with no cursor
  // move.
  EXPECT_NE(out.find("\xe9\x1b(0q\x1b(B\xa3"), std::string::npos);
}

// Pictures for the painter and a check of the image pixel by pixel. expectImageShown() reads the
// model through size_ and vt_, so start() must have run and the paint been fed before it is
// called.
class PainterGraphics : public Painter {
 protected:
  // A blue box of 200x120 pixels in the middle of the 320x200 screen: 60 pixels remain at either
  // side and 40 above and below.
  void drawPicture() {
    screen_.setMode(kEgaMode);
    for (int y = 40; y < 160; ++y) {
      for (int x = 60; x < 260; ++x) screen_.setPixel(x, y, 1);
    }
  }
  // One outline of a band along the edge, as the splash draws them.
  void drawOutline(int i, int color) { drawBox(screen_, {i, i}, {319 - i, 199 - i}, color, false); }

  // Every pixel of the terminal: the PC's pixels where the image lies, black elsewhere.
  // Sixel colours are given in percent, so a channel may be one off.
  void expectImageShown(const ImageLayout& layout) {
    // Layout places are cells counted from 1, so with left 9 and cells 10 wide the image begins at
    // pixel 80.
    const int left = (layout.left - 1) * layout.cellWidth;
    const int top = (layout.top - 1) * layout.cellHeight;
    for (int y = 0; y < size_.rows * layout.cellHeight; ++y) {
      for (int x = 0; x < size_.columns * layout.cellWidth; ++x) {
        const int ix = x - left;
        const int iy = y - top;
        Rgb expected{};
        // Inside the image each terminal pixel is traced back to its PC pixel by whole division:
        // in a 640x480 image the last one, 639,479, comes from 319,199.
        if (ix >= 0 && iy >= 0 && ix < layout.width && iy < layout.height) {
          expected =
              pcColor(screen_.shownColor(screen_.pixel(ix * kWidth / layout.width, iy * kHeight / layout.height)));
        }
        const std::string shown = vt_->pixel(x, y);
        // These values lie more than one away from any channel, so a pixel text that is no rgb
        // triple fails the check instead of passing as black.
        int r = -9, g = -9, b = -9;
        std::sscanf(shown.c_str(), "rgb:%d,%d,%d", &r, &g, &b);
        ASSERT_TRUE(std::abs(r - expected.r) <= 1 && std::abs(g - expected.g) <= 1 && std::abs(b - expected.b) <= 1)
            << x << "," << y << " shows " << shown;
      }
    }
  }
};

TEST_F(PainterGraphics, SymbolsFillAFourByThreeBlockAndOnlyChangesAreSent) {
  // With cells twice as high as wide, 25 rows are worth 50 columns, and 50 * 4 / 3 is about 67. Of
  // the 13 columns left over, six come before the picture.
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  drawPicture();
  paint();
  EXPECT_FALSE(vt_->cursorVisible());
  // The picture is 67 columns from column 7; its blue box is in the middle.
  EXPECT_EQ(vt_->at(13, 40).bg, ansi(1));
  EXPECT_EQ(vt_->at(1, 7).bg, ansi(0));
  EXPECT_EQ(vt_->at(13, 3).bg, ansi(0));  // outside the picture: the PC's black

  EXPECT_EQ(paint(), "");
  // One small change: a handful of cells, not the picture.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) screen_.setPixel(x, y, 14);
  }
  paint();
  EXPECT_GT(vt_->cellsWritten(), 0);
  // A picture cell covers about 5 by 8 PC pixels, so the 8x8 corner touches two cells; the bound
  // leaves a little room for neighbours.
  EXPECT_LE(vt_->cellsWritten(), 6);
}

TEST_F(PainterGraphics, SymbolsDrawnPieceByPieceMatchTheWholePictureDrawnAtOnce) {
  // The splash's band changing one outline at a time, over a panel and some text.
  start({false, ColorDepth::trueColor, TerminalGraphics::symbols}, {80, 25, 0, 0});
  drawPicture();
  screen_.locate(5, 8);
  screen_.putText("Another Fine Product From", 15, 0);
  // 7 and 16 share no factor, so any 16 neighbouring outlines all have different colours.
  for (int i = 0; i < 20; ++i) drawOutline(i, (i * 7) % 16);
  paint();
  for (int step = 0; step < 30; ++step) {
    // The change runs from outline 19 out to 0 and begins again at step 20, reaching outline 10 at
    // the last step. The colour moves on by 5 each time.
    drawOutline(19 - step % 20, (step * 5 + 3) % 16);
    if (step == 12) drawBox(screen_, {51, 149}, {65, 163}, 14, false);  // a ring about a letter
    paint();
  }
  // This painter has no history and draws the final screen in one go. Any cell the step-by-step
  // painter failed to refresh differs from it.
  ScreenPainter fresh({false, ColorDepth::trueColor, TerminalGraphics::symbols}, size_, TerminalText{},
                      makeChafaMatcher);
  VtModel whole(80, 25);
  std::string out;
  fresh.paint(screen_, out);
  whole.feed(out);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(vt_->at(row, column).ch, whole.at(row, column).ch) << row << "," << column;
      ASSERT_EQ(vt_->at(row, column).fg, whole.at(row, column).fg) << row << "," << column;
      ASSERT_EQ(vt_->at(row, column).bg, whole.at(row, column).bg) << row << "," << column;
    }
  }
}

TEST_F(PainterGraphics, LettersShowAsCharactersOnlyWhereSymbolsCannotDrawThem) {
  struct Case {
    TerminalSize size;
    bool characters;
  };
  // The larger the terminal, the fewer PC pixels fall to a cell. At 240x75 the symbols can draw
  // the letters themselves, so the text must no longer be found as characters.
  for (const Case& test : {Case{{80, 25, 0, 0}, true}, Case{{160, 50, 0, 0}, true}, Case{{240, 75, 0, 0}, false}}) {
    start({false, ColorDepth::trueColor, TerminalGraphics::symbols}, test.size);
    drawPicture();
    screen_.locate(5, 8);
    screen_.putText("Another Fine Product From", 15, 0);
    screen_.locate(20, 8);
    screen_.putText("c  1994", 11, 0);
    paint();
    // The text begins at PC column 8, which is pixel 56. On 67 columns that is 56 * 67 / 320 =
    // 11.7 cells, and adding half the divisor before dividing rounds it to 12.
    const PictureLayout layout = pictureLayout(size_);
    // From where each line starts on the PC, one cell a letter, on the row of its middle.
    const int left = layout.left + (7 * 8 * layout.columns * 2 + kWidth) / (2 * kWidth);
    const std::string first = vt_->text(layout.top + 36 * layout.rows / kHeight, left, 25);
    const std::string second = vt_->text(layout.top + 156 * layout.rows / kHeight, left, 7);
    EXPECT_EQ(first == "Another Fine Product From", test.characters) << test.size.columns << ": " << first;
    EXPECT_EQ(second == "c  1994", test.characters) << test.size.columns << ": " << second;
    if (test.characters) {
      EXPECT_EQ(vt_->at(layout.top + 36 * layout.rows / kHeight, left).fg, "rgb:255,255,255");
      EXPECT_EQ(vt_->at(layout.top + 156 * layout.rows / kHeight, left).fg, "rgb:85,255,255");
    }
  }
}

TEST_F(PainterGraphics, LeavingGraphicsErasesThePicture) {
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  drawPicture();
  paint();
  // Column 20 lies just left of the centred text, which begins at 21, so writing the text cells
  // alone would leave this blue standing.
  ASSERT_EQ(vt_->at(13, 20).bg, ansi(1));
  screen_.setMode(kTextMode);
  write(1, 1, "A>", 7, 0);
  paint();
  // Where the blue box was, beside the text screen: a black margin.
  EXPECT_EQ(vt_->at(13, 20).bg, ansi(0));
  EXPECT_EQ(vt_->at(13, 20).ch, U' ');
  EXPECT_EQ(vt_->text(1, 21, 2), "A>");
}

TEST_F(PainterGraphics, SixelImageIsTheScreenAtAWholeScaleAndChangesGoOutAlone) {
  start({true, ColorDepth::trueColor, TerminalGraphics::sixel}, {80, 25, 800, 500});  // 10x20 cells
  drawPicture();
  for (int i = 0; i < 20; ++i) drawOutline(i, i % 16);
  paint();
  // Twice 320x240, on 64 of the 80 columns and 24 of the 25 rows: the last row stays
  // free, so the image never scrolls the screen.
  const ImageLayout layout = imageLayout(size_, true, kSixelBounds);
  ASSERT_EQ(layout.width, 640);
  ASSERT_EQ(layout.height, 480);
  EXPECT_EQ(layout.left, 9);
  // One control string means the whole picture went out as a single image.
  EXPECT_EQ(vt_->strings().size(), 1u);
  expectImageShown(layout);
  EXPECT_LT(vt_->lowestSixelRow(), 25);

  EXPECT_EQ(paint(), "");
  drawOutline(7, 12);
  const std::string out = paint();
  // A box around the whole outline would be nearly the full image, so its four sides go out as
  // separate thin images.
  EXPECT_EQ(vt_->strings().size(), 4u) << "top, bottom, left and right of the outline";
  EXPECT_LT(out.size(), 2000u);
  expectImageShown(layout);
  EXPECT_TRUE(vt_->unknown().empty()) << vt_->unknown().front();
}

TEST_F(PainterGraphics, KittyImageIsSentOnceAndEditedInPlace) {
  start({true, ColorDepth::trueColor, TerminalGraphics::kitty}, {80, 25, 800, 500});
  drawPicture();
  for (int i = 0; i < 20; ++i) drawOutline(i, i % 16);
  const std::string first = paint();
  // The fixed id 1 lets later output refer to this same image. q=2 keeps the terminal from
  // answering, as its replies would arrive among the keys, and C=1 leaves the cursor where it is.
  EXPECT_NE(first.find("\x1b_Ga=T,i=1,q=2,C=1,f=24,o=z"), std::string::npos);
  const ImageLayout layout = imageLayout(size_, true, kKittyBounds);
  EXPECT_EQ(layout.height, 480);
  EXPECT_EQ(layout.left, 9);
  expectImageShown(layout);

  drawOutline(3, 9);
  const std::string edit = paint();
  // a=T would transmit and place a complete image again; the edit has to change the one already
  // there.
  EXPECT_EQ(edit.find("a=T"), std::string::npos) << "no new image for one outline";
  EXPECT_LT(edit.size(), 1000u);
  expectImageShown(layout);

  // Drawn again whole (a resize, a return from Ctrl-Z): the old image goes first.
  std::string again;
  painter_->repaint(again);
  vt_->feed(again);
  expectImageShown(layout);
  // After the full redraw there must still be one image, not the old one under the new.
  EXPECT_EQ(vt_->kittyImages(), 1);
  screen_.setMode(kTextMode);
  // A kitty image lies apart from the text cells, so writing text does not remove it and it has to
  // be deleted expressly.
  EXPECT_NE(paint().find(escape::kKittyDeleteAll), std::string::npos);
  EXPECT_TRUE(vt_->unknown().empty()) << vt_->unknown().front();
}

// A matcher that tells its blocks apart by their first pixel alone, counting what it is
// asked, and whether it is still there.
class CountingMatcher final : public SymbolMatcher {
 public:
  // Kept outside the matcher so that a test can still read the counts after the painter has
  // destroyed it; the record must therefore outlive every matcher that refers to it.
  struct Record {
    int made = 0;
    int alive = 0;
    int blocks = 0;
  };
  explicit CountingMatcher(Record& record) : record_(record) {
    ++record_.made;
    ++record_.alive;
  }
  ~CountingMatcher() override { --record_.alive; }
  // A copy would not count itself in alive, yet its destructor would count it out.
  CountingMatcher(const CountingMatcher&) = delete;
  CountingMatcher& operator=(const CountingMatcher&) = delete;
  void match(const std::vector<std::uint8_t>& rgb, int cells, std::vector<Match>& out) override {
    for (int i = 0; i < cells; ++i) {
      // A block is 8 pixels of 3 bytes, so block i begins at byte 24 * i and the input must hold
      // 24 bytes for each cell.
      const std::uint8_t* pixel = &rgb[static_cast<std::size_t>(i) * 8 * 3];
      // Packs the pixel as red, green, blue from the top: 170,85,0 becomes 0xAA5500.
      const std::uint32_t color = std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
      // Foreground and background are the same, so the symbol chosen does not affect how the cell
      // looks.
      out.push_back({U'\u2580', color, color});
    }
    record_.blocks += cells;
  }

 private:
  Record& record_;
};

TEST_F(PainterGraphics, ABlockGoesToTheMatcherOnlyWhenItIsNew) {
  CountingMatcher::Record record;
  ScreenPainter painter({false, ColorDepth::trueColor, TerminalGraphics::symbols}, {80, 25, 0, 0}, TerminalText{},
                        [&] { return std::make_unique<CountingMatcher>(record); });
  std::string out;
  drawPicture();
  for (int i = 0; i < 20; ++i) drawOutline(i, i % 16);
  painter.paint(screen_, out);
  ASSERT_EQ(record.made, 1);
  const int first = record.blocks;
  // The picture has 67 * 25 = 1675 cells, so fewer than 200 blocks shows that equal cells share
  // one match.
  EXPECT_LT(first, 200) << "the same block matched once however many cells show it";
  EXPECT_EQ(painter.symbolCounts().changed, 0u) << "the first picture is not counted";

  struct Step {
    const char* name;
    int outline;
    int color;
    bool newBlocks;
  };
  // Outline 3 had colour 3 in the first picture. The second step therefore brings back blocks
  // matched at the start, and the third those of the first step, so neither may reach the matcher.
  const Step steps[] = {
      {"an outline in a new colour", 3, 9, true},
      {"back as it was: every block is known", 3, 3, false},
      {"again the new colour: known as well", 3, 9, false},
      {"the same colour once more: nothing changed", 3, 9, false},
  };
  for (const Step& step : steps) {
    const int before = record.blocks;
    const std::uint64_t changed = painter.symbolCounts().changed;
    drawOutline(step.outline, step.color);
    out.clear();
    painter.paint(screen_, out);
    EXPECT_EQ(record.blocks > before, step.newBlocks) << step.name;
    // The expected result is read from the step's name: only a step with "nothing" in it must
    // leave the count of changed cells alone. Rewording a name can thus change the test.
    EXPECT_EQ(painter.symbolCounts().changed > changed, std::string(step.name).find("nothing") == std::string::npos)
        << step.name;
  }
  // The painter's own count leaves out the first picture, so that part is taken off the matcher's
  // total.
  EXPECT_EQ(painter.symbolCounts().matched, static_cast<std::uint64_t>(record.blocks - first));

  // Back to text: the matcher goes; the next picture makes another.
  screen_.setMode(kTextMode);
  painter.paint(screen_, out);
  EXPECT_EQ(record.alive, 0);
  // The second picture must go through a newly made matcher, as the first was destroyed on the
  // change to text.
  drawPicture();
  painter.paint(screen_, out);
  EXPECT_EQ(record.made, 2);
  EXPECT_EQ(record.alive, 1);
}

TEST_F(PainterGraphics, WithoutTheMatcherEachCellIsABlankInItsCommonestColour) {
  // The pictures module did not load: a coarse picture all the same.
  drawPicture();
  // No factory is passed, so the painter has nothing to match symbols with and must fall back on
  // plain coloured blanks.
  ScreenPainter painter({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  std::string out;
  painter.paint(screen_, out);
  VtModel vt(80, 25);
  vt.feed(out);
  EXPECT_EQ(vt.at(13, 40).ch, U' ');
  EXPECT_EQ(vt.at(13, 40).bg, ansi(1));  // the blue box
  EXPECT_EQ(vt.at(1, 7).bg, ansi(0));
  EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
}

TEST_F(PainterGraphics, ATerminalClaimingHugePixelsGetsABoundedImage) {
  drawPicture();
  for (TerminalGraphics kind : {TerminalGraphics::sixel, TerminalGraphics::kitty}) {
    // 65535 is the most a winsize field can hold. Scaled to fill that, an image would run to
    // billions of pixels.
    const TerminalSize huge{80, 25, 65535, 65535};
    ScreenPainter painter({false, ColorDepth::trueColor, kind}, huge);
    std::string out;
    painter.paint(screen_, out);
    EXPECT_LT(out.size(), 100000u);
    const bool sixel = kind == TerminalGraphics::sixel;
    const ImageLayout layout = imageLayout(huge, false, sixel ? kSixelBounds : kKittyBounds);
    // Three times 320x240 for sixel (within xterm's 1000x1000), six for kitty.
    EXPECT_EQ(layout.width, sixel ? 960 : 1920);
    EXPECT_EQ(layout.height, sixel ? 720 : 1440);
    // The size must also stand in the bytes sent, as 960;720 for sixel and 1920,v=1440 for kitty.
    const std::string size = std::to_string(layout.width) + (sixel ? ";" : ",v=") + std::to_string(layout.height);
    EXPECT_NE(out.find(size), std::string::npos) << size;
  }
}

TEST_F(PainterGraphics, GraphicsDecidedLateRedrawThePicture) {
  start({true, ColorDepth::trueColor, TerminalGraphics::symbols}, {80, 25, 800, 500});
  drawPicture();
  paint();
  std::string out;
  // setGraphics() redraws from the screen painted last, with no paint() in between. The pixel
  // check over the whole terminal would also find symbols left beside the image.
  painter_->setGraphics(TerminalGraphics::sixel, out);
  vt_->feed(out);
  expectImageShown(imageLayout(size_, true, kSixelBounds));
}

struct MarginCase {
  const char* name;
  PainterConfig config;
  TerminalSize size;
  bool graphics;
};

void PrintTo(const MarginCase& c, std::ostream* out) { *out << c.name; }

// Takes the drawing helpers from PainterGraphics and its parameter from WithParamInterface, so
// that testing::Test remains a single base.
class Margins : public PainterGraphics, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(Margins, NoCellShowsTheTerminalsOwnBackground) {
  const MarginCase& margin = GetParam();
  start(margin.config, margin.size);
  if (margin.graphics) {
    screen_.setMode(kEgaMode);
    drawBox(screen_, {0, 0}, {319, 199}, 14, false);
  } else {
    write(12, 15, "Pendulum", 15, 0);
  }
  paint();
  for (int row = 1; row <= margin.size.rows; ++row) {
    // A double-width line has only half as many places, and asking for a column past them would
    // look at nothing shown.
    const int width = vt_->doubleWidth(row) ? margin.size.columns / 2 : margin.size.columns;
    for (int column = 1; column <= width; ++column) {
      // A cell still at "default" would show the colour of the user's terminal theme beside the
      // PC's black.
      ASSERT_NE(vt_->at(row, column).bg, "default") << row << "," << column;
    }
  }
}

// The sizes leave cells that the screen or picture does not cover: text on 100x30 has 30 columns
// free on each side and 5 rows besides, and a 4:3 picture leaves the sides or the top and bottom
// open.
INSTANTIATE_TEST_SUITE_P(
    PainterGraphics, Margins,
    ::testing::Values(
        MarginCase{"TextCentred", {false, ColorDepth::sixteen, TerminalGraphics::symbols}, {100, 30, 0, 0}, false},
        MarginCase{"TextDoubleWidth", {true, ColorDepth::trueColor, TerminalGraphics::symbols}, {90, 27, 0, 0}, false},
        MarginCase{"Symbols", {false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0}, true},
        MarginCase{
            "SixelLetterboxed", {false, ColorDepth::trueColor, TerminalGraphics::sixel}, {100, 25, 1000, 500}, true},
        MarginCase{"Kitty", {false, ColorDepth::trueColor, TerminalGraphics::kitty}, {80, 40, 800, 800}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PainterGraphics, SameFrameGivesTheSameBytes) {
  start({false, ColorDepth::trueColor, TerminalGraphics::sixel}, {80, 25, 800, 500});
  drawPicture();
  const std::string first = paint();
  std::string again;
  // The first paint came from a painter that had sent nothing, the repaint from one that knows
  // what is shown. Equal bytes mean a repaint carries nothing over from earlier output.
  painter_->repaint(again);
  EXPECT_EQ(first, again);
}

}  // namespace
}  // namespace quirk
