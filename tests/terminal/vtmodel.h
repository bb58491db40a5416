#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quirk::test {

// A small terminal that understands what the terminal front end sends (cursor moves,
// SGR colours, erase, double-width lines, cursor on/off, UTF-8 text, the VT100
// line-drawing set, sixel images and kitty images with their in-place edits), so tests
// compare the screen a user would see rather than escape bytes.
class VtModel {
 public:
  struct Cell {
    char32_t ch = U' ';
    std::string fg = "default";  // "ansi:N" (0..15), "rgb:R,G,B" or "default"
    std::string bg = "default";
  };

  // Cells are cellWidth x cellHeight pixels, for the images.
  VtModel(int columns, int rows, int cellWidth = 10, int cellHeight = 20);

  void feed(std::string_view bytes);
  // What a multiplexer's client draws with beyond what quirk sends (carriage return, line
  // feed, a scroll region and scrolling, line and character erases, relative moves, modes
  // and queries): acted on, or passed over, once this is called; else listed as unknown.
  void acceptMultiplexerOutput() { multiplexer_ = true; }

  const Cell& at(int row, int column) const;  // 1-based terminal cell
  // Row as UTF-8 text, from `column` for `count` character positions.
  std::string text(int row, int column, int count) const;
  bool doubleWidth(int row) const { return doubleWidth_[row - 1]; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  // Cells written by the last feed, and the escape strings (DCS, APC) it carried.
  int cellsWritten() const { return cellsWritten_; }
  const std::vector<std::string>& strings() const { return strings_; }
  // Sequences the model did not understand, to catch output we did not mean to send.
  const std::vector<std::string>& unknown() const { return unknown_; }

  // The colour a pixel of the terminal shows, as for cells: a kitty image over sixel
  // pixels over the background of the cell it lies in.
  std::string pixel(int x, int y) const;
  int kittyImages() const { return static_cast<int>(kitty_.size()); }
  // The lowest terminal row a sixel image has reached: one on the last row scrolls.
  int lowestSixelRow() const { return lowestSixelRow_; }

 private:
  void put(char32_t ch);
  void csi(std::string_view params, char final);
  // The multiplexer's part of csi; false for what it does not know either.
  bool multiplexerCsi(std::string_view params, char final, const std::vector<int>& numbers);
  void lineFeed();
  // Rows top..bottom (1-based) move up `count`, blanks in the background come in below.
  void scrollUp(int top, int bottom, int count);
  void erase(int row, int fromColumn, int toColumn);
  void sgr(std::string_view params);
  void sixel(std::string_view body);
  void kitty(std::string_view body);
  void clearSixelCell(int row, int column);

  struct KittyImage {
    int row = 1;  // where it was placed
    int column = 1;
    int width = 0;
    int height = 0;
    int shownColumns = 0;  // cells it is scaled to; 0 for its own size
    int shownRows = 0;
    std::vector<std::uint32_t> rgb;
  };

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
  std::vector<bool> doubleWidth_;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = true;
  bool lineDrawing_ = false;  // ESC ( 0: the VT100 line-drawing set
  bool multiplexer_ = false;
  int scrollTop_ = 1;  // the scroll region, rows
  int scrollBottom_ = 0;
  std::string fg_ = "default";
  std::string bg_ = "default";
  int cellsWritten_ = 0;
  std::vector<std::string> strings_;
  std::vector<std::string> unknown_;

  int cellWidth_;
  int cellHeight_;
  std::vector<std::int64_t> sixelPixels_;  // packed RGB, or -1 where none
  int lowestSixelRow_ = 0;
  std::map<int, KittyImage> kitty_;  // by id
  std::vector<int> kittyOrder_;      // ids, lowest first
  std::string kittyKeys_;            // a chunked kitty command under way
  std::string kittyPayload_;
};

}  // namespace quirk::test
