/*
 * Plays the byte stream of a terminal program into a grid of cells, a layer of sixel pixels and a
 * set of kitty images, so that tests can ask what is on the screen. feed splits the bytes and
 * passes each piece on: characters to put, control sequences to csi, strings to sixel or kitty.
 * These share the cursor and, for text and erases, the colours in force, so the order of the bytes
 * matters. What is not understood is listed in unknown_, which grows over feeds. pixel then reads
 * the layers from the top down.
 */
#include "tests/terminal/vtmodel.h"

#include <zlib.h>

#include <algorithm>

#include "frontend/host/cp437.h"
#include "frontend/host/utf8.h"

namespace quirk::test {
namespace {

// Takes red from bits 16 up, then green, then blue: 0xFF8000 gives "rgb:255,128,0". sgr spells its
// colours the same way, so a pixel and a cell compare as plain strings.
std::string rgbName(std::uint32_t packed) {
  return "rgb:" + std::to_string(packed >> 16) + "," + std::to_string((packed >> 8) & 255) + "," +
         std::to_string(packed & 255);
}

// Reads a decimal number at `at`, moving past it; 0 when there is none.
int readNumber(std::string_view text, std::size_t& at) {
  // On "12;5" from 0 this gives 12 and leaves `at` on the semicolon; stepping over separators is
  // the caller's work.
  int value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
  return value;
}

// Each character adds six bits, and a byte goes out as soon as eight are there. Padding and other
// characters outside the alphabet are skipped, and bits left over at the end are dropped: "QQ=="
// brings 12 bits, gives "A" and drops 4.
std::string base64Decoded(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (value < 0) continue;
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 255);
    }
  }
  return out;
}

}  // namespace

// The scroll region starts as the whole screen. The sixel layer has one entry for each pixel, not
// each cell: 80 by 25 cells of 10 by 20 pixels make 800 * 500 entries, all -1 for no sixel there.
VtModel::VtModel(int columns, int rows, int cellWidth, int cellHeight)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns) * rows),
      doubleWidth_(rows, false),
      scrollBottom_(rows),
      cellWidth_(cellWidth),
      cellHeight_(cellHeight),
      sixelPixels_(static_cast<std::size_t>(columns) * cellWidth * rows * cellHeight, -1) {}

// Cells lie row after row: at 80 columns, row 2, column 3 is index 82. Nothing is checked here, so
// both numbers must lie on the screen.
const VtModel::Cell& VtModel::at(int row, int column) const { return cells_[(row - 1) * columns_ + (column - 1)]; }

// Stops at the right edge, so the result can have fewer characters than `count`.
std::string VtModel::text(int row, int column, int count) const {
  std::string out;
  for (int c = column; c < column + count && c <= columns_; ++c) appendUtf8(out, at(row, c).ch);
  return out;
}

namespace {

// The VT100 line-drawing set as Unicode.
char32_t lineDrawing(char32_t ch) {
  switch (ch) {
    case 'j':
      return U'┘';
    case 'k':
      return U'┐';
    case 'l':
      return U'┌';
    case 'm':
      return U'└';
    case 'n':
      return U'┼';
    case 'q':
      return U'─';
    case 't':
      return U'├';
    case 'u':
      return U'┤';
    case 'v':
      return U'┴';
    case 'w':
      return U'┬';
    case 'x':
      return U'│';
    case 'a':
      return U'▒';
    case '0':
      return U'█';
    case '-':
      return U'↑';
    case '.':
      return U'↓';
    case ',':
      return U'←';
    case '+':
      return U'→';
    // All other characters stay as they are, so blanks and capital letters can be sent while the
    // set is on.
    default:
      return ch;
  }
}

}  // namespace

// A double-width row holds half the columns: of 80, only 1 to 40 take text. csi can still place
// the cursor at column 60 of such a row, and what is put there is dropped.
void VtModel::put(char32_t ch) {
  if (lineDrawing_) ch = lineDrawing(ch);
  const int width = doubleWidth_[row_ - 1] ? columns_ / 2 : columns_;
  if (column_ > width) return;  // no wrapping: the front end never relies on it
  Cell& cell = cells_[(row_ - 1) * columns_ + (column_ - 1)];
  clearSixelCell(row_, column_);  // text drawn over sixels replaces them
  cell.ch = ch;
  cell.fg = fg_;
  cell.bg = bg_;
  // Counts writes, not distinct cells: a cell written twice in one feed counts twice.
  ++cellsWritten_;
  // At the last column the cursor stays, so a further character replaces the one just written.
  if (column_ < width) ++column_;
}

// Only the cell count and the strings start afresh with each feed. Cursor, colours, character set,
// unknown_ and a kitty command still waiting for chunks carry over from the one before.
void VtModel::feed(std::string_view bytes) {
  cellsWritten_ = 0;
  strings_.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 27 && i + 1 < bytes.size()) {
      const char kind = bytes[i + 1];
      if (kind == '[') {
        std::size_t j = i + 2;
        // Parameter and intermediate bytes lie in 0x20 to 0x3F; the first byte outside that range
        // is the final one that names the command. In ESC [ 12;5H the parameters are "12;5" and
        // the final byte is H.
        while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
               static_cast<unsigned char>(bytes[j]) <= 0x3F) {
          ++j;
        }
        // A control sequence cut off by the end of the bytes is dropped and not taken up by the
        // next feed, so callers pass sequences whole.
        if (j >= bytes.size()) break;
        csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (kind == '(' && i + 2 < bytes.size()) {
        // Only '0' selects line drawing; any other set named here, such as B, goes back to plain
        // text.
        lineDrawing_ = bytes[i + 2] == '0';
        i += 3;
      } else if (kind == '#' && i + 2 < bytes.size()) {
        if (bytes[i + 2] == '6') doubleWidth_[row_ - 1] = true;
        if (bytes[i + 2] == '5') doubleWidth_[row_ - 1] = false;
        i += 3;
      } else if (kind == 'P' || kind == '_' || kind == ']') {
        // A string runs to its terminator, ESC \, or to the end of the bytes if there is none.
        // strings_ keeps it with introducer and terminator, while sixel and kitty get only what
        // lies between them.
        const std::size_t end = bytes.find("\x1b\\", i + 2);
        const std::size_t stop = end == std::string_view::npos ? bytes.size() : end + 2;
        const std::string_view body = bytes.substr(i + 2, (end == std::string_view::npos ? bytes.size() : end) - i - 2);
        strings_.emplace_back(bytes.substr(i, stop - i));
        if (kind == 'P') sixel(body);
        if (kind == '_' && !body.empty() && body[0] == 'G') kitty(body.substr(1));
        i = stop;
      } else if (multiplexer_ && (kind == '=' || kind == '>' || kind == '7' || kind == '8')) {
        i += 2;  // keypad modes, cursor saved and restored around what we look at
      } else {
        unknown_.emplace_back(bytes.substr(i, 2));
        i += 2;
      }
      continue;
    }
    // Without acceptMultiplexerOutput even a carriage return falls through to the next test and is
    // listed as unknown.
    if (byte < 0x20 && multiplexer_ && (byte == '\r' || byte == '\n' || byte == '\b')) {
      if (byte == '\r') column_ = 1;
      if (byte == '\n') lineFeed();
      if (byte == '\b') column_ = std::max(1, column_ - 1);
      ++i;
      continue;
    }
    if (byte < 0x20) {
      unknown_.push_back(std::string(1, static_cast<char>(byte)));
      ++i;
      continue;
    }
    // Text the painter sent that is no UTF-8 shows as U+FFFD, so a test sees it.
    const Utf8Char ch = decodeUtf8(bytes.substr(i));
    put(ch.status == Utf8Char::Status::ok ? ch.code : U'\uFFFD');
    i += ch.length;
  }
}

// An empty parameter counts as 0, so ";5" becomes {0, 5}. A semicolon at the very end adds
// nothing: "5;" is just {5}.
void VtModel::csi(std::string_view params, char final) {
  std::vector<int> numbers;
  const bool isPrivate = !params.empty() && params[0] == '?';
  const bool secondary = !params.empty() && params[0] == '>';
  std::string_view rest = isPrivate || secondary ? params.substr(1) : params;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view part = rest.substr(0, semicolon);
    numbers.push_back(part.empty() ? 0 : std::stoi(std::string(part)));
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  // The whole list must be 25: a sequence that sets several modes at once does not change
  // cursorVisible_.
  if (isPrivate && (final == 'h' || final == 'l') && numbers == std::vector<int>{25}) {
    cursorVisible_ = final == 'h';
  } else if (!isPrivate && final == 'H') {
    // Missing and zero coordinates both mean 1, and large ones stop at the edge: with 25 rows,
    // 99;5 puts the cursor at row 25, column 5.
    row_ = std::clamp(numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1, 1, rows_);
    column_ = std::clamp(numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1, 1, columns_);
  } else if (!isPrivate && final == 'J' && numbers == std::vector<int>{2}) {
    // Clearing the screen empties every layer that pixel looks at, and sets double-width rows back
    // to single. The cursor and the colours in force stay as they were.
    for (Cell& cell : cells_) cell = Cell{U' ', "default", bg_};
    std::fill(doubleWidth_.begin(), doubleWidth_.end(), false);
    std::fill(sixelPixels_.begin(), sixelPixels_.end(), -1);
    kitty_.clear();
    kittyOrder_.clear();
  } else if (!isPrivate && final == 'm') {
    sgr(params);
  } else if (!multiplexer_ || !multiplexerCsi(params, final, numbers)) {
    unknown_.push_back("CSI " + std::string(params) + final);
  }
}

// csi asks here only after its own commands have not matched. `count` turns a missing or zero
// parameter into 1, as the moves want, while `first` keeps the 0 that means "from the cursor on"
// for K and J.
bool VtModel::multiplexerCsi(std::string_view params, char final, const std::vector<int>& numbers) {
  const int first = numbers.empty() ? 0 : numbers[0];
  const int count = std::max(1, first);
  if (!params.empty() && (params[0] == '?' || params[0] == '>')) {
    return final == 'h' || final == 'l' || final == 'c' || final == 'q';  // modes and queries
  }
  switch (final) {
    case 'A':
      // Moves stop at the edges of the screen, not at those of the scroll region.
      row_ = std::max(1, row_ - count);
      return true;
    case 'B':
      row_ = std::min(rows_, row_ + count);
      return true;
    case 'C':
      column_ = std::min(columns_, column_ + count);
      return true;
    case 'D':
      column_ = std::max(1, column_ - count);
      return true;
    case 'G':
      column_ = std::clamp(count, 1, columns_);
      return true;
    case 'd':
      row_ = std::clamp(count, 1, rows_);
      return true;
    case 'K':
      // 0 erases from the cursor to the end of the row, 1 from the start up to and including the
      // cursor, 2 the whole row.
      if (first == 0) erase(row_, column_, columns_);
      if (first == 1) erase(row_, 1, column_);
      if (first == 2) erase(row_, 1, columns_);
      return first <= 2;
    case 'X':
      // The last column is part of the range: from column 78 of 80, a count of 5 would reach 82
      // and is cut to 80.
      erase(row_, column_, std::min(columns_, column_ + count - 1));
      return true;
    case 'J':
      // The form with 2 was dealt with in csi, so 1 and the rest end up as unknown.
      if (first != 0) return false;
      erase(row_, column_, columns_);
      for (int row = row_ + 1; row <= rows_; ++row) erase(row, 1, columns_);
      return true;
    case 'r':
      // With no parameters the region is the whole screen again. Setting it also sends the cursor
      // to the top left.
      scrollTop_ = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
      scrollBottom_ = numbers.size() > 1 && numbers[1] > 0 ? std::min(numbers[1], rows_) : rows_;
      row_ = 1;
      column_ = 1;
      return true;
    case 'S':
      scrollUp(scrollTop_, scrollBottom_, count);
      return true;
    case 't':
      return true;  // the window title kept or given back
    default:
      return false;
  }
}

void VtModel::lineFeed() {
  // The screen scrolls only when the cursor is on the region's last row. Elsewhere it moves down,
  // and on the screen's last row below the region it stays. The column is kept in each case.
  if (row_ == scrollBottom_) {
    scrollUp(scrollTop_, scrollBottom_, 1);
  } else if (row_ < rows_) {
    ++row_;
  }
}

// Going from the top down, each row is read before it is overwritten. For rows 1 to 5 and a count
// of 2, rows 1 to 3 take the text of 3 to 5, and rows 4 and 5 are blanked. A count as large as the
// region blanks all of it.
void VtModel::scrollUp(int top, int bottom, int count) {
  for (int row = top; row <= bottom; ++row) {
    if (row + count <= bottom) {
      std::copy_n(cells_.begin() + (row + count - 1) * columns_, columns_, cells_.begin() + (row - 1) * columns_);
    } else {
      erase(row, 1, columns_);
    }
  }
}

void VtModel::erase(int row, int fromColumn, int toColumn) {
  // As a terminal with bce does: the cells take the background in force.
  for (int column = fromColumn; column <= toColumn; ++column) {
    cells_[(row - 1) * columns_ + (column - 1)] = Cell{U' ', "default", bg_};
  }
}

void VtModel::sgr(std::string_view params) {
  std::vector<int> n;
  std::string_view rest = params;
  // A bare CSI m means reset, so it is read as a single 0.
  if (rest.empty()) n.push_back(0);
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view part = rest.substr(0, semicolon);
    n.push_back(part.empty() ? 0 : std::stoi(std::string(part)));
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  // Codes take effect from left to right: "0;97;44" resets both colours, then sets the foreground
  // to ansi:15 (97 - 90 + 8) and the background to ansi:4.
  for (std::size_t k = 0; k < n.size(); ++k) {
    const int v = n[k];
    if (v == 0) {
      fg_ = "default";
      bg_ = "default";
    } else if (v >= 30 && v <= 37) {
      fg_ = "ansi:" + std::to_string(v - 30);
    } else if (v >= 90 && v <= 97) {
      fg_ = "ansi:" + std::to_string(v - 90 + 8);
    } else if (v >= 40 && v <= 47) {
      bg_ = "ansi:" + std::to_string(v - 40);
    } else if (v >= 100 && v <= 107) {
      bg_ = "ansi:" + std::to_string(v - 100 + 8);
    } else if ((v == 38 || v == 48) && k + 4 < n.size() && n[k + 1] == 2) {
      const std::string rgb =
          "rgb:" + std::to_string(n[k + 2]) + "," + std::to_string(n[k + 3]) + "," + std::to_string(n[k + 4]);
      (v == 38 ? fg_ : bg_) = rgb;
      // Steps over the 2 and the three components, which would otherwise be read as codes: a red
      // of 0 would reset both colours.
      k += 4;
    } else {
      unknown_.push_back("SGR " + std::to_string(v));
    }
  }
}

// With cells of 10 by 20 pixels, row 2, column 3 covers x 20 to 29 and y 20 to 39. Set to -1,
// these let pixel see the cell's background again.
void VtModel::clearSixelCell(int row, int column) {
  const int width = columns_ * cellWidth_;
  for (int y = (row - 1) * cellHeight_; y < row * cellHeight_; ++y) {
    for (int x = (column - 1) * cellWidth_; x < column * cellWidth_; ++x) {
      sixelPixels_[static_cast<std::size_t>(y) * width + x] = -1;
    }
  }
}

// The image starts at the top left of the cursor's cell and leaves the cursor where it is. `x`
// counts from the image's left edge, while `band` is the screen line on which the current strip of
// six pixels starts. Colour registers last for one image only, so each must define its own.
void VtModel::sixel(std::string_view body) {
  const std::size_t q = body.find('q');
  if (q == std::string_view::npos) {
    unknown_.emplace_back("DCS without q");
    return;
  }
  const int width = columns_ * cellWidth_;
  const int height = rows_ * cellHeight_;
  const int left = (column_ - 1) * cellWidth_;
  int x = 0;
  int band = (row_ - 1) * cellHeight_;
  std::map<int, std::uint32_t> registers;
  int color = 0;
  std::size_t at = q + 1;
  auto draw = [&](char ch, int count) {
    // The character less '?' gives six bits, the lowest for the top pixel: '~' is 63 and fills all
    // six, 'A' is 2 and sets only the second from the top.
    const int bits = ch - '?';
    for (int k = 0; k < count; ++k, ++x) {
      for (int bit = 0; bit < 6; ++bit) {
        // A clear bit leaves the pixel as it was, so a band can be drawn in several passes, one
        // for each colour.
        if ((bits & (1 << bit)) == 0) continue;
        const int px = left + x;
        const int py = band + bit;
        if (px >= width || py >= height) {
          unknown_.emplace_back("sixel off the screen");
          return;
        }
        sixelPixels_[static_cast<std::size_t>(py) * width + px] = registers.count(color) ? registers[color] : 0;
        lowestSixelRow_ = std::max(lowestSixelRow_, py / cellHeight_ + 1);
      }
    }
  };
  while (at < body.size()) {
    const char c = body[at];
    if (c == '"') {  // raster attributes: the pixels are square
      ++at;
      for (int part = 0; part < 4 && at < body.size(); ++part) {
        readNumber(body, at);
        if (at < body.size() && body[at] == ';') ++at;
      }
    } else if (c == '#') {
      ++at;
      color = readNumber(body, at);
      // "#5" only selects register 5, while "#5;2;100;0;0" also defines it, here as full red.
      if (at < body.size() && body[at] == ';') {
        ++at;
        const int space = readNumber(body, at);
        int rgb[3] = {0, 0, 0};
        for (int& part : rgb) {
          if (at < body.size() && body[at] == ';') ++at;
          // Components come as percentages and are rounded to 0 to 255: 50 gives (12750 + 50) /
          // 100 = 128.
          part = (readNumber(body, at) * 255 + 50) / 100;
        }
        if (space != 2) unknown_.emplace_back("sixel colour space " + std::to_string(space));
        registers[color] = static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
      }
    } else if (c == '!') {
      ++at;
      const int count = readNumber(body, at);
      // "!12~" draws twelve full columns.
      if (at < body.size()) draw(body[at++], count);
    } else if (c == '$') {
      // Back to the left edge in the same band, for the next colour's pass; '-' below also goes
      // down to the next band.
      x = 0;
      ++at;
    } else if (c == '-') {
      x = 0;
      band += 6;
      ++at;
    } else if (c >= '?' && c <= '~') {
      draw(c, 1);
      ++at;
    } else {
      unknown_.emplace_back(std::string("sixel byte ") + c);
      ++at;
    }
  }
}

// A command may come in chunks, even over several feeds. The keys of the first chunk count for the
// whole command; later ones bring payload and say with m=1 whether more follows. The payload is
// decoded once, after the last chunk, so a chunk may end anywhere in the base64 text.
void VtModel::kitty(std::string_view body) {
  const std::size_t semicolon = body.find(';');
  const std::string_view keys = body.substr(0, semicolon);
  const std::string_view payload = semicolon == std::string_view::npos ? "" : body.substr(semicolon + 1);
  const bool more = keys.find("m=1") != std::string_view::npos;
  if (kittyKeys_.empty()) kittyKeys_ = std::string(keys);
  kittyPayload_ += payload;
  if (more) return;

  std::map<std::string, std::string> key;
  std::string_view rest = kittyKeys_;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view pair = rest.substr(0, comma);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos) key[std::string(pair.substr(0, equals))] = pair.substr(equals + 1);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  const std::string data = base64Decoded(kittyPayload_);
  // Cleared before the command is carried out, so the early returns below cannot leave old keys
  // behind for the next command.
  kittyKeys_.clear();
  kittyPayload_.clear();
  auto number = [&](const char* name) { return key.count(name) ? std::stoi(key[name]) : 0; };
  // The pixels of a transmission, f=24, maybe zlib-compressed.
  auto pixels = [&](int width, int height, std::vector<std::uint32_t>& rgb) {
    std::string raw(static_cast<std::size_t>(width) * height * 3, '\0');
    if (key["o"] == "z") {
      // zlib takes the room in the buffer through `length` and gives back the bytes it wrote.
      // Fewer than width * height * 3 is an error here as well.
      uLongf length = raw.size();
      if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                     data.size()) != Z_OK ||
          length != raw.size()) {
        unknown_.emplace_back("kitty data that does not inflate to its size");
        return false;
      }
    } else {
      raw = data;
    }
    // The size must match exactly, since the loop below reads three bytes for each pixel with no
    // further check.
    if (key["f"] != "24" || raw.size() != static_cast<std::size_t>(width) * height * 3) {
      unknown_.emplace_back("kitty pixels of the wrong form");
      return false;
    }
    rgb.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      // Without the unsigned casts, a byte of 0xFF in a signed char would become -1 and set all
      // the bits above it.
      rgb[i] = static_cast<std::uint32_t>(static_cast<unsigned char>(raw[i * 3]) << 16 |
                                          static_cast<unsigned char>(raw[i * 3 + 1]) << 8 |
                                          static_cast<unsigned char>(raw[i * 3 + 2]));
    }
    return true;
  };
  const std::string action = key.count("a") ? key["a"] : "t";
  const int id = number("i");
  if (action == "T") {
    KittyImage image;
    image.row = row_;
    image.column = column_;
    image.width = number("s");
    image.height = number("v");
    image.shownColumns = number("c");
    image.shownRows = number("r");
    if (!pixels(image.width, image.height, image.rgb)) return;
    kitty_[id] = std::move(image);
    // An id shown again goes to the top, and its old place is removed so that it is listed once.
    // kitty_ and kittyOrder_ must hold the same ids, because pixel looks each one up with at(),
    // which throws for a missing key.
    kittyOrder_.erase(std::remove(kittyOrder_.begin(), kittyOrder_.end(), id), kittyOrder_.end());
    kittyOrder_.push_back(id);
  } else if (action == "f") {
    auto found = kitty_.find(id);
    if (found == kitty_.end() || number("r") != 1 || number("X") != 1) {
      unknown_.emplace_back("kitty frame edit of no shown image");
      return;
    }
    const int x0 = number("x");
    const int y0 = number("y");
    const int width = number("s");
    const int height = number("v");
    std::vector<std::uint32_t> rgb;
    if (!pixels(width, height, rgb)) return;
    KittyImage& image = found->second;
    // The edit is decoded into its own buffer and checked against the image before a pixel
    // changes, so a refused edit leaves the image as it was. An accepted one keeps its place in
    // the order.
    if (x0 + width > image.width || y0 + height > image.height) {
      unknown_.emplace_back("kitty frame edit outside its image");
      return;
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) image.rgb[(y0 + y) * image.width + x0 + x] = rgb[y * width + x];
    }
  } else if (action == "d") {
    if (key["d"] == "I") {
      kitty_.erase(id);
      kittyOrder_.erase(std::remove(kittyOrder_.begin(), kittyOrder_.end(), id), kittyOrder_.end());
    } else if (key["d"] == "A" || key["d"].empty()) {
      kitty_.clear();
      kittyOrder_.clear();
    } else {
      unknown_.emplace_back("kitty delete d=" + key["d"]);
    }
  } else {
    unknown_.emplace_back("kitty a=" + action);
  }
}

// The image shown last is asked first. Scaling picks the nearest source pixel to the left and
// above: an image 100 wide shown over 20 columns of 10 pixels is 200 wide, so dx 150 reads source
// column 75.
std::string VtModel::pixel(int x, int y) const {
  for (auto id = kittyOrder_.rbegin(); id != kittyOrder_.rend(); ++id) {
    const KittyImage& image = kitty_.at(*id);
    const int shownWidth = image.shownColumns > 0 ? image.shownColumns * cellWidth_ : image.width;
    const int shownHeight = image.shownRows > 0 ? image.shownRows * cellHeight_ : image.height;
    const int dx = x - (image.column - 1) * cellWidth_;
    const int dy = y - (image.row - 1) * cellHeight_;
    if (dx < 0 || dy < 0 || dx >= shownWidth || dy >= shownHeight) continue;
    return rgbName(image.rgb[static_cast<std::size_t>(dy * image.height / shownHeight) * image.width +
                             dx * image.width / shownWidth]);
  }
  const std::int64_t sixelPixel = sixelPixels_[static_cast<std::size_t>(y) * columns_ * cellWidth_ + x];
  if (sixelPixel >= 0) return rgbName(static_cast<std::uint32_t>(sixelPixel));
  // Pixels count from 0 and cells from 1: with 10 by 20 cells, x 25, y 45 lies in row 3, column 3.
  return at(y / cellHeight_ + 1, x / cellWidth_ + 1).bg;
}

}  // namespace quirk::test
