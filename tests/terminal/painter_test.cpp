#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "frontend/terminal/screenpainter.h"
#include "machine/cp437.h"
#include "tests/support/harness.h"
#include "tests/terminal/vtmodel.h"

namespace quirk {
namespace {

using test::VtModel;

std::string ansi(int pc) { return "ansi:" + std::to_string(ansiColor(pc)); }

// A painter, the terminal it draws on, and a screen to draw.
class Painter : public ::testing::Test {
 protected:
  void start(PainterConfig config, TerminalSize size) {
    size_ = size;
    painter_ = std::make_unique<ScreenPainter>(config, size, TerminalText{},
                                               [] { return std::make_unique<PictureRenderer>(); });
    vt_ = std::make_unique<VtModel>(size.columns, size.rows);
  }
  // Paints and returns the bytes sent.
  std::string paint() {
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
        const VtModel::Cell& shown = vt_->at(top + row - 1, left + column - 1);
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
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  screen_.clear(15, 1);
  write(1, 1, "\xc9\xcd\xbb", 12, 1);  // box corners in cp437
  write(13, 15, "Pendulum", 0, 15);
  write(25, 40, "\x01", 14, 4);  // the last cell, a smiley
  paint();
  expectShown(1, 21);
  EXPECT_EQ(vt_->text(1, 21, 3), "╔═╗");
  EXPECT_EQ(vt_->text(25, 60, 1), "☺");
  EXPECT_EQ(vt_->at(1, 20).bg, "default");  // outside the PC screen
  EXPECT_FALSE(vt_->doubleWidth(1));
  EXPECT_TRUE(vt_->unknown().empty()) << vt_->unknown().front();
}

TEST_F(Painter, DoubleWidthLinesOnEveryRow) {
  start({true, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  write(3, 1, "Make Your Choice:", 11, 0);
  paint();
  for (int row = 1; row <= kRows; ++row) EXPECT_TRUE(vt_->doubleWidth(row)) << row;
  expectShown(1, 1);
  EXPECT_EQ(vt_->text(3, 1, 17), "Make Your Choice:");
}

TEST_F(Painter, TrueColorGivesThePcColoursExactly) {
  start({false, ColorDepth::trueColor, TerminalGraphics::symbols}, {40, 25, 0, 0});
  write(1, 1, "A", 6, 9);
  paint();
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
  start({true, ColorDepth::sixteen, TerminalGraphics::symbols}, {60, 25, 0, 0});
  write(1, 1, "menu", 7, 0);
  paint();
  EXPECT_TRUE(painter_->showingTooSmall());
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += vt_->text(row, 1, 60) + "\n";
  EXPECT_NE(shown.find("Please make the terminal at least 80x24 (now 60x25)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("--display window"), std::string::npos) << shown;
  write(2, 1, "more", 7, 0);
  EXPECT_EQ(paint(), "");  // the message stays as it is

  std::string out;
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
  VtModel fresh(80, 25);
  fresh.feed(out);
  EXPECT_EQ(fresh.text(10, 30, 4), "kept");
  EXPECT_EQ(fresh.at(10, 30).bg, ansi(1));
  EXPECT_FALSE(fresh.cursorVisible());
}

TEST_F(Painter, TwentyFourRowsLeaveOutOneAndMoveTheRestUp) {
  start({true, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 24, 0, 0});
  for (int row = 1; row <= kRows; ++row) {
    if (row != 10) write(row, 1, "row " + std::to_string(row), 7, 0);
  }
  screen_.setCursorVisible(true);
  screen_.locate(20, 3);
  paint();
  EXPECT_EQ(vt_->text(9, 1, 5), "row 9");
  EXPECT_EQ(vt_->text(10, 1, 6), "row 11");
  EXPECT_EQ(vt_->text(24, 1, 6), "row 25");
  EXPECT_EQ(vt_->cursorRow(), 19);
  EXPECT_EQ(vt_->cursorColumn(), 3);
  for (int row = 1; row <= 24; ++row) EXPECT_TRUE(vt_->doubleWidth(row)) << row;

  // Another row goes blank instead: only the rows between the two move.
  write(10, 1, "row 10", 7, 0);
  write(22, 1, "      ", 7, 0);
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

class CursorOnTheSelection : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(CursorOnTheSelection, AfterEveryRepaint) {
  test::TempDisk disk;
  disk.write("setup.dat", "2\r\n1\r\n14\r\n\"A:\"\r\n1\r\n0\r\n0\r\n");
  test::RunOptions options;
  options.command = GetParam().command;
  options.keys = GetParam().keys;
  const test::RunResult run = test::runHeadless(disk, options);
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
  EXPECT_GE(vt.cursorColumn(), first - 3) << GetParam().name << ": " << line;
  EXPECT_LE(vt.cursorColumn(), first + static_cast<int>(GetParam().item.size())) << GetParam().name << ": " << line;
  EXPECT_EQ(vt.at(row, vt.cursorColumn()).bg == ansi(15), GetParam().onBar) << GetParam().name;
}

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

const AlternateCharset kXtermLineDrawing{"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B"};

TEST_F(Painter, LinuxConsoleShowsBrightBackgroundsAsTheirDarkTwins) {
  start({false, ColorDepth::sixteenDarkBackgrounds, TerminalGraphics::symbols}, {80, 25, 0, 0});
  struct Case {
    int fg, bg;
    int shownFg, shownBg;
  };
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

class PainterCharsets : public ::testing::TestWithParam<CharsetCase> {};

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
  EXPECT_EQ(vt.text(1, 1, 3), GetParam().frame) << GetParam().name;
  EXPECT_EQ(vt.text(2, 1, 3), GetParam().rest) << GetParam().name;
  // Every paint ends in the ordinary set, so nothing else is drawn with lines.
  EXPECT_GE(out.rfind("\x1b(B") + 1, out.rfind("\x1b(0") + 1) << GetParam().name;
  EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
}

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
  EXPECT_NE(out.find("\xe9\x1b(0q\x1b(B\xa3"), std::string::npos);
}

class PainterGraphics : public Painter {
 protected:
  void drawPicture() {
    screen_.setMode(kEgaMode);
    for (int y = 40; y < 160; ++y) {
      for (int x = 60; x < 260; ++x) screen_.setPixel(x, y, 1);
    }
  }
};

TEST_F(PainterGraphics, SymbolsFillAFourByThreeBlockAndOnlyChangesAreSent) {
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  drawPicture();
  paint();
  EXPECT_FALSE(vt_->cursorVisible());
  // The picture is 67 columns from column 7; its blue box is in the middle.
  EXPECT_EQ(vt_->at(13, 40).bg, ansi(1));
  EXPECT_EQ(vt_->at(1, 7).bg, ansi(0));
  EXPECT_EQ(vt_->at(13, 3).bg, "default");  // outside the picture

  EXPECT_EQ(paint(), "");
  // One small change: a handful of cells, not the picture.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) screen_.setPixel(x, y, 14);
  }
  paint();
  EXPECT_GT(vt_->cellsWritten(), 0);
  EXPECT_LE(vt_->cellsWritten(), 6);
}

TEST_F(PainterGraphics, LeavingGraphicsErasesThePicture) {
  start({false, ColorDepth::sixteen, TerminalGraphics::symbols}, {80, 25, 0, 0});
  drawPicture();
  paint();
  ASSERT_EQ(vt_->at(13, 20).bg, ansi(1));
  screen_.setMode(kTextMode);
  write(1, 1, "A>", 7, 0);
  paint();
  EXPECT_EQ(vt_->at(13, 20).bg, "default");  // where the blue box was, beside the text screen
  EXPECT_EQ(vt_->text(1, 21, 2), "A>");
}

TEST_F(PainterGraphics, SixelImageIsWholeBandsAndOnePerChange) {
  start({false, ColorDepth::trueColor, TerminalGraphics::sixel}, {80, 25, 800, 425});  // 10x17 cells
  drawPicture();
  paint();
  ASSERT_EQ(vt_->strings().size(), 1u);
  const std::string& sixel = vt_->strings()[0];
  ASSERT_EQ(sixel.rfind("\x1bP", 0), 0u);
  // Raster attributes: "1;1;width;height, the height a multiple of six.
  const std::size_t raster = sixel.find('"');
  ASSERT_NE(raster, std::string::npos);
  int pan = 0, pad = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(sixel.c_str() + raster, "\"%d;%d;%d;%d", &pan, &pad, &width, &height), 4);
  EXPECT_EQ(height % 6, 0);
  EXPECT_GT(height, 17 * 23);  // 24 rows high, less a part band
  EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.06);

  EXPECT_EQ(paint(), "");
  screen_.setPixel(0, 0, 4);
  paint();
  EXPECT_EQ(vt_->strings().size(), 1u);
}

TEST_F(PainterGraphics, KittyImagesReplaceEachOther) {
  start({false, ColorDepth::trueColor, TerminalGraphics::kitty}, {80, 25, 800, 500});
  drawPicture();
  const std::string first = paint();
  EXPECT_NE(first.find("\x1b_Ga=T,i=1,q=2,C=1"), std::string::npos);
  screen_.setPixel(0, 0, 4);
  const std::string second = paint();
  const std::size_t drawn = second.find("\x1b_Ga=T,i=2,");
  const std::size_t deleted = second.find("\x1b_Ga=d,d=I,i=1,");
  ASSERT_NE(drawn, std::string::npos);
  ASSERT_NE(deleted, std::string::npos);
  EXPECT_LT(drawn, deleted);  // the new one is up before the old one goes
  screen_.setMode(kTextMode);
  EXPECT_NE(paint().find(escape::kKittyDeleteAll), std::string::npos);
}

TEST_F(PainterGraphics, SameFrameGivesTheSameBytes) {
  start({false, ColorDepth::trueColor, TerminalGraphics::sixel}, {80, 25, 800, 500});
  drawPicture();
  const std::string first = paint();
  std::string again;
  painter_->repaint(again);
  EXPECT_EQ(first, again);
}

}  // namespace
}  // namespace quirk
