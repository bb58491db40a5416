#include "frontend/terminal/picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "frontend/host/cp437.h"

namespace quirk {
namespace {

// Chafa's symbols look at 8x8 pixels a cell; feeding it exactly that keeps edges sharp.
constexpr int kSymbolCellPixels = 8;
// Blocks matched in one call at most: each call takes a row of exactly as many cells,
// and libchafa is slower a cell on longer rows.
constexpr int kLargestBatch = 16;
// Past this many distinct blocks the cache starts again from what the screen shows, so
// it stays small.
constexpr std::size_t kKnownBlocksKept = 2048;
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

namespace {

// Rectangles out of the changed spans of each row, row after row: a rectangle grows while
// the next row changes over exactly its width.
class RectBuilder {
 public:
  // Pixels x0 <= x < x1 of row y changed: each row from left to right.
  void changed(int x0, int x1, int y) {
    if (!next_.empty() && x0 - next_.back().x1 < kJoinGap) {
      next_.back().x1 = x1;
    } else {
      next_.push_back({x0, y, x1, y + 1});
    }
  }
  // Row y is complete.
  void endRow() {
    for (PixelRect& span : next_) {
      auto same = std::find_if(open_.begin(), open_.end(),
                               [&](const PixelRect& rect) { return rect.x0 == span.x0 && rect.x1 == span.x1; });
      if (same != open_.end()) {
        span.y0 = same->y0;
        open_.erase(same);
      }
    }
    done_.insert(done_.end(), open_.begin(), open_.end());
    std::swap(open_, next_);
    next_.clear();
  }
  // After the last row.
  std::vector<PixelRect> take() {
    endRow();
    if (done_.size() > kMostRects) {
      PixelRect all = done_.front();
      for (const PixelRect& rect : done_) {
        all = {std::min(all.x0, rect.x0), std::min(all.y0, rect.y0), std::max(all.x1, rect.x1),
               std::max(all.y1, rect.y1)};
      }
      done_.assign(1, all);
    }
    return std::move(done_);
  }

 private:
  std::vector<PixelRect> done_;
  std::vector<PixelRect> open_;  // still growing downwards
  std::vector<PixelRect> next_;  // the row being looked at
};

}  // namespace

std::vector<PixelRect> updateShownPixels(const Screen& screen, ColorFrame& picture, const Bands* drawn) {
  const std::array<std::uint8_t, 16> shown = screen.shownColors();
  bool same = true;  // colour numbers show as themselves (the 16-colour mode)
  for (int value = 0; value < 16; ++value) same = same && shown[value] == value;
  static_assert(kBandWidth == 8 && std::endian::native == std::endian::little);
  RectBuilder rects;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* row = screen.pixelRow(y);
    std::uint8_t* out = picture.data() + static_cast<std::size_t>(y) * kWidth;
    for (BandMask bands = drawn != nullptr ? (*drawn)[y] : kAllBands; bands != 0; bands &= bands - 1) {
      const int band = std::countr_zero(bands);
      const int x = band * kBandWidth;
      std::array<std::uint8_t, kBandWidth> now{};
      if (same) {
        std::memcpy(now.data(), row + x, kBandWidth);
      } else {
        for (int i = 0; i < kBandWidth; ++i) now[i] = shown[row[x + i]];
      }
      std::uint64_t before = 0;
      std::uint64_t after = 0;
      std::memcpy(&before, out + x, kBandWidth);
      std::memcpy(&after, now.data(), kBandWidth);
      const std::uint64_t differ = before ^ after;
      if (differ == 0) continue;
      std::memcpy(out + x, now.data(), kBandWidth);
      // From the first pixel that differs to the last: those between join in any case.
      rects.changed(x + std::countr_zero(differ) / 8, x + kBandWidth - std::countl_zero(differ) / 8, y);
    }
    rects.endRow();
  }
  return rects.take();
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
  columnBands_.assign(static_cast<std::size_t>(columns), 0);
  for (int x = 0; x < width; ++x) {
    columnBands_[static_cast<std::size_t>(x / kSymbolCellPixels)] |= BandMask{1} << (sourceX_[x] / kBandWidth);
  }
  cells_.assign(static_cast<std::size_t>(columns) * rows, TerminalCell{});
  blocks_.assign(cells_.size(), Block{});
  shown_ = false;
  known_.reserve(kKnownBlocksKept);
}

void SymbolRenderer::release() {
  matcher_.reset();
  matcherTried_ = false;
  columns_ = 0;
  rows_ = 0;
  shown_ = false;
  // Given back, not only emptied.
  std::vector<TerminalCell>().swap(cells_);
  std::vector<Block>().swap(blocks_);
  std::unordered_map<Block, TerminalCell, BlockHash>().swap(known_);
  std::unordered_set<Block, BlockHash>().swap(asked_);
  std::vector<std::pair<std::size_t, Block>>().swap(wanted_);
  std::vector<Block>().swap(unknown_);
}

bool SymbolRenderer::newlyAsked(const Block& block) {
  // After the first picture few blocks a picture are new: a look along them is cheaper
  // than a set, which is kept for the many of a picture drawn whole.
  constexpr std::size_t kFewAsked = 32;
  if (unknown_.size() < kFewAsked) return std::find(unknown_.begin(), unknown_.end(), block) == unknown_.end();
  if (asked_.empty()) asked_.insert(unknown_.begin(), unknown_.end());
  return asked_.insert(block).second;
}

void SymbolRenderer::trimKnown() {
  if (known_.size() <= kKnownBlocksKept) return;
  known_.clear();
  if (!shown_) return;
  for (std::size_t at = 0; at < cells_.size(); ++at) known_.emplace(blocks_[at], cells_[at]);
}

SymbolRenderer::Block SymbolRenderer::blockOf(const Screen& screen, const std::array<std::uint8_t, 16>& shown,
                                              const std::array<BandMask, kRows>* letters, int column, int row) const {
  static_assert(kSymbolCellPixels == 8);
  const int* xs = &sourceX_[static_cast<std::size_t>(column) * kSymbolCellPixels];
  const int* ys = &sourceY_[static_cast<std::size_t>(row) * kSymbolCellPixels];
  const int x0 = xs[0], x1 = xs[1], x2 = xs[2], x3 = xs[3], x4 = xs[4], x5 = xs[5], x6 = xs[6], x7 = xs[7];
  const auto pair = [&](const std::uint8_t* source, int first, int second) {
    return static_cast<std::uint8_t>(shown[source[first]] << 4 | shown[source[second]]);
  };
  Block block{};
  for (int y = 0; y < kSymbolCellPixels; ++y) {
    const std::uint8_t* source = screen.pixelRow(ys[y]);
    std::uint8_t* out = &block[static_cast<std::size_t>(y) * 4];
    out[0] = pair(source, x0, x1);
    out[1] = pair(source, x2, x3);
    out[2] = pair(source, x4, x5);
    out[3] = pair(source, x6, x7);
    if (letters == nullptr || ((*letters)[ys[y] / 8] & columnBands_[column]) == 0) continue;
    // A letter's strokes show as its cell's background.
    for (int i = 0; i < kSymbolCellPixels; ++i) {
      const std::optional<Cell> text = screen.graphicsText(ys[y] / 8 + 1, xs[i] / 8 + 1);
      if (!text || (glyph8x8(text->ch)[ys[y] % 8] & (0x80 >> (xs[i] % 8))) == 0 || source[xs[i]] != text->fg) continue;
      const std::uint8_t background = shown[text->bg & 15];
      std::uint8_t& twin = out[i / 2];
      twin = static_cast<std::uint8_t>(i % 2 == 0 ? (twin & 0x0F) | background << 4 : (twin & 0xF0) | background);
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
  if (blocks.empty()) return;
  counts_.matched += blocks.size();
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
  std::vector<std::uint8_t>& rgb = rgb_;
  std::vector<SymbolMatcher::Match>& matches = matches_;
  const std::array<Rgb, 16>& palette = pcPalette();
  for (std::size_t first = 0; first < blocks.size(); first += kLargestBatch) {
    const int count = static_cast<int>(std::min<std::size_t>(kLargestBatch, blocks.size() - first));
    const int pixelWidth = count * kSymbolCellPixels;
    rgb.resize(static_cast<std::size_t>(pixelWidth) * kSymbolCellPixels * 3);
    for (int i = 0; i < count; ++i) {
      const Block& block = blocks[first + static_cast<std::size_t>(i)];
      for (int y = 0; y < kSymbolCellPixels; ++y) {
        std::uint8_t* pixel = rgb.data() + (static_cast<std::size_t>(y) * pixelWidth + i * kSymbolCellPixels) * 3;
        for (int x = 0; x < kSymbolCellPixels; ++x, pixel += 3) {
          const std::uint8_t pair = block[y * 4 + x / 2];
          const Rgb& color = palette[x % 2 == 0 ? pair >> 4 : pair & 15];
          pixel[0] = color.r;
          pixel[1] = color.g;
          pixel[2] = color.b;
        }
      }
    }
    matches.clear();
    matcher_->match(rgb, count, matches);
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

const std::vector<TerminalCell>& SymbolRenderer::draw(const Screen& screen, bool withoutText, int columns, int rows,
                                                      const Bands* drawn) {
  if (columns <= 0 || rows <= 0) {
    cells_.clear();
    return cells_;
  }
  if (columns != columns_ || rows != rows_) resize(columns, rows);
  if (!shown_) drawn = nullptr;
  const std::array<std::uint8_t, 16> shown = screen.shownColors();
  std::array<BandMask, kRows> letters{};
  if (withoutText) {
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        if (screen.graphicsText(row + 1, column + 1)) letters[row] |= BandMask{1} << column;
      }
    }
  }
  trimKnown();
  std::vector<std::pair<std::size_t, Block>>& wanted = wanted_;
  std::vector<Block>& unknown = unknown_;
  wanted.clear();
  unknown.clear();
  asked_.clear();
  for (int row = 0; row < rows; ++row) {
    // The bands drawn in the PC rows this row of cells looks at.
    BandMask rowBands = kAllBands;
    if (drawn != nullptr) {
      rowBands = 0;
      for (int y = 0; y < kSymbolCellPixels; ++y) rowBands |= (*drawn)[sourceY_[row * kSymbolCellPixels + y]];
      if (rowBands == 0) continue;
    }
    // The cell before on the row, when it was looked at: along an edge of the splash's
    // band many in a row have the same block, which then needs no lookup.
    bool besideLooked = false;
    bool besideWanted = false;
    for (int column = 0; column < columns; ++column) {
      const std::size_t at = static_cast<std::size_t>(row) * columns + column;
      if ((rowBands & columnBands_[column]) == 0) {
        besideLooked = false;
        continue;
      }
      const Block block = blockOf(screen, shown, withoutText ? &letters : nullptr, column, row);
      const bool sameAsBeside = besideLooked && block == blocks_[at - 1];
      besideLooked = true;
      if (shown_ && block == blocks_[at]) {  // the cell shows it already
        besideWanted = false;
        continue;
      }
      if (shown_) ++counts_.changed;
      blocks_[at] = block;
      if (sameAsBeside) {
        if (besideWanted) {
          wanted.emplace_back(at, block);
        } else {
          cells_[at] = cells_[at - 1];
        }
        continue;
      }
      if (const auto found = known_.find(block); found != known_.end()) {
        cells_[at] = found->second;
        besideWanted = false;
        continue;
      }
      if (newlyAsked(block)) unknown.push_back(block);
      wanted.emplace_back(at, block);
      besideWanted = true;
    }
  }
  const std::uint64_t matchedBefore = counts_.matched;
  match(unknown);
  if (!shown_) counts_.matched = matchedBefore;  // the first picture is not the cache's to answer
  for (const auto& [at, block] : wanted) cells_[at] = known_.at(block);
  shown_ = true;
  return cells_;
}

}  // namespace quirk
