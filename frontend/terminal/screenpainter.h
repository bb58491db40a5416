#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/terminal/charset.h"
#include "frontend/terminal/escapes.h"
#include "frontend/terminal/layout.h"
#include "frontend/terminal/picture.h"
#include "frontend/terminal/terminal.h"
#include "machine/screen.h"

namespace quirk {

struct PainterConfig {
  bool doubleWidth = false;
  ColorDepth colors = ColorDepth::sixteen;
  TerminalGraphics graphics = TerminalGraphics::symbols;
  // A clear leaves every cell in the background then in force, so the PC's black needs
  // no blanks written out. tmux does, though its terminfo lists no bce.
  bool clearKeepsBackground = false;
};

// How text reaches the terminal.
struct TerminalText {
  std::string codeset = "UTF-8";      // the locale's: what the terminal takes as text
  AlternateCharset alternateCharset;  // line drawing where the codeset has none
};

// Turns the machine's screen into terminal output. It keeps a copy of what the terminal
// shows, so a paint sends only the cells that changed, and nothing when the screen's
// version and cursor are as last painted. It keeps the screen it last painted to draw it
// again (a resize, a return from Ctrl-Z): that screen must last while the painter is
// used, as the machine's does.
class ScreenPainter {
 public:
  ScreenPainter(PainterConfig config, TerminalSize size, const TerminalText& text = {},
                SymbolMatcherFactory makeMatcher = {});
  ~ScreenPainter();
  ScreenPainter(const ScreenPainter&) = delete;
  ScreenPainter& operator=(const ScreenPainter&) = delete;

  // Appends what makes the terminal show the screen.
  void paint(const Screen& screen, std::string& out);
  // The terminal changed size: everything is drawn again from the last screen.
  void resize(TerminalSize size, std::string& out);
  // The terminal's contents are lost (back from Ctrl-Z): everything is drawn again.
  void repaint(std::string& out);
  // How graphics modes are drawn was decided late (the terminal's answer came after the
  // first screen): a picture on the terminal is drawn again the new way.
  void setGraphics(TerminalGraphics graphics, std::string& out);
  // The colours learnt later (tmux's answer): everything is drawn again in them.
  void setColors(ColorDepth colors, std::string& out);

  const PainterConfig& config() const { return config_; }
  // What the block-symbol pictures took from their cache, for the benchmarks.
  const SymbolRenderer::Counts& symbolCounts() const { return symbols_.counts(); }
  const TerminalSize& size() const { return size_; }
  // Whether the message that the terminal is too small is shown.
  bool showingTooSmall() const { return shown_ == Shown::message; }

 private:
  enum class Shown { nothing, message, text, symbols, image };

  struct CursorState {
    bool visible = false;
    int row = 1;
    int column = 1;
    bool operator==(const CursorState&) const = default;
  };

  // Where the terminal's cursor goes for the PC's: screen row and column.
  static std::pair<int, int> cursorPlace(const Screen& screen, const CursorState& cursor);
  void draw(std::string& out);
  void drawMessage(std::string& out, std::string message);
  void drawText(std::string& out, const TextLayout& layout);
  void drawPicture(std::string& out);
  void drawSymbols(std::string& out);
  void drawImage(std::string& out);
  // The bands drawn since the last paint, for a picture on the terminal; else null.
  const Bands* pictureDrawn() const { return pictureShown_ && drawnKnown_ ? &drawn_ : nullptr; }
  // Gives back what only pictures need (the matcher, its module, the frame).
  void releasePicture();
  // Clears the terminal and forgets what it showed. With `inPcBlack` every cell is left
  // in the PC's black where the clear can do that, else in the terminal's own colours.
  void clearAll(std::string& out, bool inPcBlack = true);
  // Paints every cell outside the grid of `columns` x `rows` at (top, left) in the PC's
  // black, so no margin shows the terminal's own background. Grid rows are `gridLineWidth`
  // positions wide (double-width lines have half the columns); rows 0 paints all.
  void paintMargins(std::string& out, int top, int left, int columns, int rows, int gridLineWidth);
  // Writes the cells of a grid that differ from the copy of what the terminal shows.
  void writeGrid(std::string& out, const std::vector<TerminalCell>& cells, int columns, int rows, int top, int left,
                 int lineWidth);
  void writeCell(std::string& out, const TerminalCell& cell, int row, int position, int lineWidth);
  void setCursorShown(std::string& out, bool shown);

  PainterConfig config_;
  TerminalSize size_;
  TextEncoder encoder_;
  SymbolRenderer symbols_;

  // The screen last painted, so a resize or a return from Ctrl-Z can draw it again.
  const Screen* latest_ = nullptr;
  std::uint64_t latestVersion_ = 0;
  // The bands drawn between the last two paints, when the screen knew them.
  Bands drawn_{};
  bool drawnKnown_ = false;
  CursorState latestCursor_;
  bool dirty_ = true;

  // What the terminal shows.
  Shown shown_ = Shown::nothing;
  std::string messageShown_;  // while shown_ is Shown::message
  std::vector<TerminalCell> shadow_;
  int shadowColumns_ = 0;
  int shadowRows_ = 0;
  bool shadowValid_ = false;
  bool clearedInPcBlack_ = false;  // since the last clear every cell not written is a black blank
  Pen pen_;
  std::optional<int> cursorRow_;  // where the terminal's cursor is, when known
  std::optional<int> cursorPosition_;
  std::optional<bool> cursorShown_;
  // The image on the terminal, when one is, so the next sends only what changed.
  std::unique_ptr<ColorFrame> picture_;
  std::vector<TerminalCell> symbolCells_;  // the picture's cells with the letters over them
  bool pictureShown_ = false;
  bool kittyImageShown_ = false;  // kitty images outlive a clear of the screen
};

}  // namespace quirk
