#include "tests/terminal/vtmodel.h"

#include <algorithm>

#include "machine/cp437.h"

namespace quirk::test {

VtModel::VtModel(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns) * rows), doubleWidth_(rows, false) {}

const VtModel::Cell& VtModel::at(int row, int column) const { return cells_[(row - 1) * columns_ + (column - 1)]; }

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
    default:
      return ch;
  }
}

}  // namespace

void VtModel::put(char32_t ch) {
  if (lineDrawing_) ch = lineDrawing(ch);
  const int width = doubleWidth_[row_ - 1] ? columns_ / 2 : columns_;
  if (column_ > width) return;  // no wrapping: the front end never relies on it
  Cell& cell = cells_[(row_ - 1) * columns_ + (column_ - 1)];
  cell.ch = ch;
  cell.fg = fg_;
  cell.bg = bg_;
  ++cellsWritten_;
  if (column_ < width) ++column_;
}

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
        while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
               static_cast<unsigned char>(bytes[j]) <= 0x3F) {
          ++j;
        }
        if (j >= bytes.size()) break;
        csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (kind == '(' && i + 2 < bytes.size()) {
        lineDrawing_ = bytes[i + 2] == '0';
        i += 3;
      } else if (kind == '#' && i + 2 < bytes.size()) {
        if (bytes[i + 2] == '6') doubleWidth_[row_ - 1] = true;
        if (bytes[i + 2] == '5') doubleWidth_[row_ - 1] = false;
        i += 3;
      } else if (kind == 'P' || kind == '_' || kind == ']') {
        const std::size_t end = bytes.find("\x1b\\", i + 2);
        const std::size_t stop = end == std::string_view::npos ? bytes.size() : end + 2;
        strings_.emplace_back(bytes.substr(i, stop - i));
        i = stop;
      } else {
        unknown_.emplace_back(bytes.substr(i, 2));
        i += 2;
      }
      continue;
    }
    if (byte < 0x20) {
      unknown_.push_back(std::string(1, static_cast<char>(byte)));
      ++i;
      continue;
    }
    std::size_t length = 1;
    char32_t ch = byte;
    if (byte >= 0xF0) {
      length = 4;
      ch = byte & 0x07;
    } else if (byte >= 0xE0) {
      length = 3;
      ch = byte & 0x0F;
    } else if (byte >= 0xC0) {
      length = 2;
      ch = byte & 0x1F;
    }
    for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    put(ch);
    i += length;
  }
}

void VtModel::csi(std::string_view params, char final) {
  std::vector<int> numbers;
  const bool isPrivate = !params.empty() && params[0] == '?';
  std::string_view rest = isPrivate ? params.substr(1) : params;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view part = rest.substr(0, semicolon);
    numbers.push_back(part.empty() ? 0 : std::stoi(std::string(part)));
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  if (isPrivate && (final == 'h' || final == 'l') && numbers == std::vector<int>{25}) {
    cursorVisible_ = final == 'h';
  } else if (!isPrivate && final == 'H') {
    row_ = std::clamp(numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1, 1, rows_);
    column_ = std::clamp(numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1, 1, columns_);
  } else if (!isPrivate && final == 'J' && numbers == std::vector<int>{2}) {
    for (Cell& cell : cells_) cell = Cell{U' ', "default", bg_};
    std::fill(doubleWidth_.begin(), doubleWidth_.end(), false);
  } else if (!isPrivate && final == 'm') {
    sgr(params);
  } else {
    unknown_.push_back("CSI " + std::string(params) + final);
  }
}

void VtModel::sgr(std::string_view params) {
  std::vector<int> n;
  std::string_view rest = params;
  if (rest.empty()) n.push_back(0);
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view part = rest.substr(0, semicolon);
    n.push_back(part.empty() ? 0 : std::stoi(std::string(part)));
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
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
      k += 4;
    } else {
      unknown_.push_back("SGR " + std::to_string(v));
    }
  }
}

}  // namespace quirk::test
