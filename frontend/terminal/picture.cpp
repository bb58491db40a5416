#include "frontend/terminal/picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "frontend/host/cp437.h"

namespace quirk {
namespace {

// Chafa's symbols look at 8x8 pixels a cell; feeding it exactly that keeps edges sharp.
constexpr int kSymbolCellPixels = 8;
// Blocks matched in one call at most; fewer go in a narrower row.
constexpr int kLargestBatch = 64;
// Past this many distinct blocks the cache starts again, so it stays small.
constexpr std::size_t kKnownBlocksKept = 8192;
// Changed pixels closer than this on a row go into one rectangle.
constexpr int kJoinGap = 16;
// More rectangles than this are not worth keeping apart.
constexpr std::size_t kMostRects = 64;

bool blankGlyph(std::uint8_t ch) {
  const std::uint8_t* glyph = glyph8x8(ch);
  return std::all_of(glyph, glyph + 8, [](std::uint8_t row) { return row == 0; });
}

}  // namespace

std::uint8_t nearestPcColor(std::uint32_t packedRgb) {
  static const std::array<std::uint32_t, 16> kPacked = [] {
    std::array<std::uint32_t, 16> packed{};
    for (int color = 0; color < 16; ++color) {
      const Rgb pc = pcColor(color);
      packed[static_cast<std::size_t>(color)] = (std::uint32_t{pc.r} << 16) | (std::uint32_t{pc.g} << 8) | pc.b;
    }
    return packed;
  }();
  packedRgb &= 0xFFFFFF;
  // Chafa's median colours are the picture's own, so an exact match is the usual case.
  for (std::size_t color = 0; color < kPacked.size(); ++color) {
    if (kPacked[color] == packedRgb) return static_cast<std::uint8_t>(color);
  }
  const int r = static_cast<int>((packedRgb >> 16) & 0xFF);
  const int g = static_cast<int>((packedRgb >> 8) & 0xFF);
  const int b = static_cast<int>(packedRgb & 0xFF);
  std::size_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::size_t color = 0; color < kPacked.size(); ++color) {
    const int dr = static_cast<int>((kPacked[color] >> 16) & 0xFF) - r;
    const int dg = static_cast<int>((kPacked[color] >> 8) & 0xFF) - g;
    const int db = static_cast<int>(kPacked[color] & 0xFF) - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = color;
    }
  }
  return static_cast<std::uint8_t>(best);
}

void takeShownPixels(const Screen& screen, bool withoutText, ColorFrame& out) {
  static constexpr Bands kEveryBand = [] {
    Bands bands{};
    bands.fill(kAllBands);
    return bands;
  }();
  const std::array<std::uint8_t, 16> shown = screen.shownColors();
  bool same = true;  // colour numbers show as themselves (the 16-colour mode)
  for (int value = 0; value < 16; ++value) same = same && shown[value] == value;
  if (same) {
    // A copy, which the splash's every tick would otherwise spend on a table lookup a pixel.
    for (int y = 0; y < kHeight; ++y) std::memcpy(out.data() + y * kWidth, screen.pixelRow(y), kWidth);
  } else {
    screen.render(out, kEveryBand);
  }
  if (!withoutText) return;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const std::optional<Cell> text = screen.graphicsText(row, column);
      if (!text) continue;
      const std::uint8_t* glyph = glyph8x8(text->ch);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          if ((glyph[y] & (0x80 >> x)) == 0) continue;
          const int px = (column - 1) * 8 + x;
          const int py = (row - 1) * 8 + y;
          if (screen.pixel(px, py) == text->fg) out[py * kWidth + px] = shown[text->bg & 15];
        }
      }
    }
  }
}

std::vector<PixelRect> changedRects(const ColorFrame& before, const ColorFrame& after) {
  std::vector<PixelRect> done;
  std::vector<PixelRect> open;  // still growing downwards
  std::vector<PixelRect> next;
  for (int y = 0; y <= kHeight; ++y) {
    next.clear();
    if (y < kHeight && std::memcmp(before.data() + y * kWidth, after.data() + y * kWidth, kWidth) != 0) {
      const std::uint8_t* a = before.data() + y * kWidth;
      const std::uint8_t* b = after.data() + y * kWidth;
      // Eight pixels at a time: most of a changed row is as it was.
      static_assert(kWidth % 8 == 0);
      for (int word = 0; word < kWidth; word += 8) {
        std::uint64_t wordA = 0;
        std::uint64_t wordB = 0;
        std::memcpy(&wordA, a + word, 8);
        std::memcpy(&wordB, b + word, 8);
        if (wordA == wordB) continue;
        for (int x = word; x < word + 8; ++x) {
          if (a[x] == b[x]) continue;
          if (!next.empty() && x - next.back().x1 < kJoinGap) {
            next.back().x1 = x + 1;
          } else {
            next.push_back({x, y, x + 1, y + 1});
          }
        }
      }
    }
    // A rectangle grows while the next row changes over exactly its width.
    for (PixelRect& span : next) {
      auto same = std::find_if(open.begin(), open.end(),
                               [&](const PixelRect& rect) { return rect.x0 == span.x0 && rect.x1 == span.x1; });
      if (same != open.end()) {
        span.y0 = same->y0;
        open.erase(same);
      }
    }
    done.insert(done.end(), open.begin(), open.end());
    std::swap(open, next);
  }
  if (done.size() > kMostRects) {
    PixelRect all = done.front();
    for (const PixelRect& rect : done) {
      all = {std::min(all.x0, rect.x0), std::min(all.y0, rect.y0), std::max(all.x1, rect.x1),
             std::max(all.y1, rect.y1)};
    }
    done.assign(1, all);
  }
  return done;
}

bool lettersAsCharacters(int pictureColumns) { return pictureColumns < 5 * kColumns; }

void placeGraphicsText(const Screen& screen, int columns, int rows, std::vector<TerminalCell>& cells) {
  if (columns <= 0 || rows <= 0) return;
  for (int row = 1; row <= kRows; ++row) {
    // The terminal row that holds the middle of the PC's text row.
    const int terminalRow = ((row - 1) * 8 + 4) * rows / kHeight;
    int terminalColumn = 0;
    bool inRun = false;
    for (int column = 1; column <= kColumns; ++column) {
      const std::optional<Cell> text = screen.graphicsText(row, column);
      if (!text) {
        inRun = false;
        continue;
      }
      if (!inRun) {
        // Rounded to the nearest cell from the run's left edge on the PC.
        terminalColumn = ((column - 1) * 8 * columns * 2 + kWidth) / (2 * kWidth);
        inRun = true;
      } else {
        ++terminalColumn;
      }
      if (terminalColumn >= columns) continue;
      const std::uint8_t bg = screen.shownColor(text->bg);
      // A blank keeps its foreground steady (the background), as the symbols do.
      cells[static_cast<std::size_t>(terminalRow) * columns + terminalColumn] =
          blankGlyph(text->ch) ? TerminalCell{U' ', bg, bg}
                               : TerminalCell{cp437ToUnicode(text->ch), screen.shownColor(text->fg), bg};
    }
  }
}

std::size_t SymbolRenderer::BlockHash::operator()(const Block& block) const {
  std::uint64_t hash = 0;
  for (std::size_t at = 0; at < block.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, block.data() + at, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 29;
  }
  return static_cast<std::size_t>(hash);
}

SymbolRenderer::SymbolRenderer(SymbolMatcherFactory makeMatcher) : makeMatcher_(std::move(makeMatcher)) {}
SymbolRenderer::~SymbolRenderer() = default;

void SymbolRenderer::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  const int width = columns * kSymbolCellPixels;
  const int height = rows * kSymbolCellPixels;
  sourceX_.resize(static_cast<std::size_t>(width));
  sourceY_.resize(static_cast<std::size_t>(height));
  // Nearest neighbour keeps the PC's pixels square-edged at any size.
  for (int x = 0; x < width; ++x) sourceX_[static_cast<std::size_t>(x)] = x * kWidth / width;
  for (int y = 0; y < height; ++y) sourceY_[static_cast<std::size_t>(y)] = y * kHeight / height;
  cells_.assign(static_cast<std::size_t>(columns) * rows, TerminalCell{});
  known_.reserve(kKnownBlocksKept);
}

SymbolRenderer::Block SymbolRenderer::blockOf(const ColorFrame& pixels, int column, int row) const {
  Block block{};
  std::size_t at = 0;
  for (int y = 0; y < kSymbolCellPixels; ++y) {
    const std::uint8_t* source = pixels.data() + sourceY_[row * kSymbolCellPixels + y] * kWidth;
    for (int x = 0; x < kSymbolCellPixels; x += 2) {
      const int first = sourceX_[column * kSymbolCellPixels + x];
      const int second = sourceX_[column * kSymbolCellPixels + x + 1];
      block[at++] = static_cast<std::uint8_t>(source[first] << 4 | source[second]);
    }
  }
  return block;
}

namespace {

// The colour most of a block's pixels have, for a blank when there is no matcher.
std::uint8_t commonestColor(const std::array<std::uint8_t, 32>& block) {
  std::array<int, 16> counts{};
  for (const std::uint8_t pair : block) {
    ++counts[pair >> 4];
    ++counts[pair & 15];
  }
  return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

}  // namespace

void SymbolRenderer::match(const std::vector<Block>& blocks) {
  if (!matcherTried_) {
    matcherTried_ = true;
    if (makeMatcher_) matcher_ = makeMatcher_();
  }
  if (!matcher_) {
    for (const Block& block : blocks) {
      const std::uint8_t color = commonestColor(block);
      known_[block] = TerminalCell{U' ', color, color};
    }
    return;
  }
  std::vector<std::uint8_t> rgba;
  std::vector<SymbolMatcher::Match> matches;
  for (std::size_t first = 0; first < blocks.size(); first += kLargestBatch) {
    const int count = static_cast<int>(std::min<std::size_t>(kLargestBatch, blocks.size() - first));
    int width = 1;
    while (width < count) width *= 2;
    const int pixelWidth = width * kSymbolCellPixels;
    rgba.assign(static_cast<std::size_t>(pixelWidth) * kSymbolCellPixels * 4, 0);
    for (int i = 0; i < count; ++i) {
      const Block& block = blocks[first + static_cast<std::size_t>(i)];
      for (int y = 0; y < kSymbolCellPixels; ++y) {
        for (int x = 0; x < kSymbolCellPixels; ++x) {
          const std::uint8_t pair = block[y * 4 + x / 2];
          const Rgb rgb = pcColor(x % 2 == 0 ? pair >> 4 : pair & 15);
          std::uint8_t* pixel =
              rgba.data() + (static_cast<std::size_t>(y) * pixelWidth + i * kSymbolCellPixels + x) * 4;
          pixel[0] = rgb.r;
          pixel[1] = rgb.g;
          pixel[2] = rgb.b;
          pixel[3] = 255;
        }
      }
    }
    matches.clear();
    matcher_->match(rgba, width, count, matches);
    for (int i = 0; i < count && i < static_cast<int>(matches.size()); ++i) {
      const SymbolMatcher::Match& found = matches[static_cast<std::size_t>(i)];
      TerminalCell cell;
      cell.ch = found.ch;
      cell.bg = nearestPcColor(found.bg);
      // A blank's foreground is whatever the matcher left there; keep it steady for the diff.
      cell.fg = cell.ch == U' ' ? cell.bg : nearestPcColor(found.fg);
      if (cell.ch != U' ' && cell.fg == cell.bg) cell.ch = U' ';
      known_[blocks[first + static_cast<std::size_t>(i)]] = cell;
    }
  }
}

const std::vector<TerminalCell>& SymbolRenderer::draw(const ColorFrame& pixels, int columns, int rows,
                                                      const std::vector<PixelRect>* changed) {
  if (columns <= 0 || rows <= 0) {
    cells_.clear();
    return cells_;
  }
  if (columns != columns_ || rows != rows_) {
    resize(columns, rows);
    changed = nullptr;
  }
  // Which cells look at a changed pixel: a cell sees PC columns from the first to the
  // last its scaled pixels sample.
  std::vector<bool>& dirty = dirty_;
  dirty.assign(cells_.size(), changed == nullptr);
  if (changed != nullptr) {
    for (const PixelRect& rect : *changed) {
      for (int row = 0; row < rows; ++row) {
        const int top = sourceY_[row * kSymbolCellPixels];
        const int bottom = sourceY_[row * kSymbolCellPixels + kSymbolCellPixels - 1];
        if (top >= rect.y1 || bottom < rect.y0) continue;
        for (int column = 0; column < columns; ++column) {
          const int left = sourceX_[column * kSymbolCellPixels];
          const int right = sourceX_[column * kSymbolCellPixels + kSymbolCellPixels - 1];
          if (left < rect.x1 && right >= rect.x0) dirty[static_cast<std::size_t>(row) * columns + column] = true;
        }
      }
    }
  }
  if (known_.size() > kKnownBlocksKept) known_.clear();
  std::vector<std::pair<std::size_t, Block>>& wanted = wanted_;
  std::vector<Block>& unknown = unknown_;
  std::unordered_set<Block, BlockHash>& asked = asked_;
  wanted.clear();
  unknown.clear();
  asked.clear();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::size_t at = static_cast<std::size_t>(row) * columns + column;
      if (!dirty[at]) continue;
      Block block = blockOf(pixels, column, row);
      if (const auto found = known_.find(block); found != known_.end()) {
        cells_[at] = found->second;
        continue;
      }
      if (asked.insert(block).second) unknown.push_back(block);
      wanted.emplace_back(at, block);
    }
  }
  match(unknown);
  for (const auto& [at, block] : wanted) cells_[at] = known_.at(block);
  return cells_;
}

}  // namespace quirk
