#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "frontend/terminal/terminal.h"
#include "machine/screen.h"

namespace quirk {

// One terminal cell as we draw it: a character in PC colours.
struct TerminalCell {
  char32_t ch = U' ';
  std::uint8_t fg = 0;
  std::uint8_t bg = 0;
  bool operator==(const TerminalCell&) const = default;
};

// The nearest PC colour to an RGB value.
std::uint8_t nearestPcColor(std::uint32_t packedRgb);

// A rectangle of PC pixels, x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  bool operator==(const PixelRect&) const = default;
};

// Brings `picture`, the graphics screen as the monitor shows it, up to date with the
// screen, and returns a few rectangles that together cover every pixel that changed:
// one outline of the splash's band gives four thin ones, not the whole screen. With
// `drawn`, only the bands drawn in are looked at (the others are as `picture` has them),
// else all.
std::vector<PixelRect> updateShownPixels(const Screen& screen, ColorFrame& picture, const Bands* drawn);

// Whether letters drawn in a graphics mode are shown as characters over a picture of
// block symbols this many columns wide: where a letter would get fewer than five
// columns, its 8x8 pixels are past reading.
bool lettersAsCharacters(int pictureColumns);

// Puts the letters the screen holds in graphics mode over a picture of columns x rows
// cells: each run of letters as characters from where it starts on the PC, one cell a
// letter, so words stay whole and a line reads as the PC wrote it.
void placeGraphicsText(const Screen& screen, int columns, int rows, std::vector<TerminalCell>& cells);

// Finds the block symbol and its two colours for cells of 8x8 pixels. The one quirk
// uses is libchafa's, made in the pictures module (quirk-pictures.so), which quirk loads
// at the first picture: loading libchafa builds its symbol tables, which the first
// screen need not wait for. So quirk reaches it through this class alone.
class SymbolMatcher {
 public:
  struct Match {
    char32_t ch = U' ';
    std::uint32_t fg = 0;  // 0xRRGGBB
    std::uint32_t bg = 0;
  };

  virtual ~SymbolMatcher() = default;
  // `rgb` holds `cells` cells of 8x8 pixels side by side (8 * cells pixels a row, 8 rows,
  // three bytes a pixel); one Match each, in order.
  virtual void match(const std::vector<std::uint8_t>& rgb, int cells, std::vector<Match>& out) = 0;
};

// Draws the 320x200 picture as block symbols, with one thread so the same picture
// always gives the same cells. It keeps the last picture's cells and the 8x8 block each
// shows, so after the first only the cells over bands drawn since are looked at again,
// and a block goes to the matcher only when it is new: not the one the cell shows, not
// the one beside it, not one matched before (the cache keeps at least every block on
// the screen), not one asked for earlier in the same picture. The matcher is made when
// the first block is matched; without one (no module) each cell is a blank in the
// colour most of its pixels have.
class SymbolRenderer {
 public:
  explicit SymbolRenderer(SymbolMatcherFactory makeMatcher = {});
  ~SymbolRenderer();
  SymbolRenderer(const SymbolRenderer&) = delete;
  SymbolRenderer& operator=(const SymbolRenderer&) = delete;

  // The graphics screen as the monitor shows it, in columns x rows cells, row by row.
  // With `drawn`, the bands drawn since the last call (of the same screen), only the
  // cells that look at them are looked at again; null means every cell. With
  // `withoutText`, the letters the text service drew are left out (their strokes take
  // the cell's background), for a front end that shows them as characters.
  const std::vector<TerminalCell>& draw(const Screen& screen, bool withoutText, int columns, int rows,
                                        const Bands* drawn);
  // No picture for now: the matcher goes (and with it what it was made from), and so do
  // the cells and the cache. The next draw starts afresh.
  void release();

  // Since the first picture: the cells whose block changed, and of those the blocks the
  // matcher was asked for; the rest the renderer answered from what it kept.
  struct Counts {
    std::uint64_t changed = 0;
    std::uint64_t matched = 0;
  };
  const Counts& counts() const { return counts_; }

 private:
  // The 8x8 colour numbers one cell looks at, two to a byte.
  using Block = std::array<std::uint8_t, 32>;
  struct BlockHash {
    std::size_t operator()(const Block& block) const;
  };

  void resize(int columns, int rows);
  // `shown` is the screen's shownColors(); `letters`, when not null, the cells of each
  // row of the PC's text grid whose letters are left out.
  Block blockOf(const Screen& screen, const std::array<std::uint8_t, 16>& shown,
                const std::array<BandMask, kRows>* letters, int column, int row) const;
  // Matches the blocks not yet known, in batches.
  void match(const std::vector<Block>& blocks);
  // Past its size the cache starts again from what the screen shows.
  void trimKnown();
  // Whether the block is not yet among those this picture asks the matcher for.
  bool newlyAsked(const Block& block);

  SymbolMatcherFactory makeMatcher_;
  std::unique_ptr<SymbolMatcher> matcher_;  // made when the first block is matched
  bool matcherTried_ = false;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<int> sourceX_;  // per pixel of the scaled picture, the PC column it shows
  std::vector<int> sourceY_;
  std::vector<BandMask> columnBands_;  // per cell column, the bands of the PC columns it shows
  std::vector<TerminalCell> cells_;
  std::vector<Block> blocks_;  // the block each cell shows
  bool shown_ = false;         // cells_ and blocks_ hold a picture
  std::unordered_map<Block, TerminalCell, BlockHash> known_;
  Counts counts_;
  // Kept from call to call so a frame allocates nothing.
  std::vector<std::pair<std::size_t, Block>> wanted_;
  std::vector<Block> unknown_;
  std::unordered_set<Block, BlockHash> asked_;
  std::vector<std::uint8_t> rgb_;
  std::vector<SymbolMatcher::Match> matches_;
};

}  // namespace quirk
