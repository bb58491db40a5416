#include "frontend/terminal/picture.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <limits>

namespace quirk {
namespace {

// Chafa's symbols look at 8x8 pixels a cell; feeding it exactly that keeps edges sharp.
constexpr int kSymbolCellPixels = 8;

// Nearest-neighbour scaling keeps the PC's pixels square-edged at any size.
std::vector<std::uint8_t> scaledRgba(const Frame& frame, int width, int height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  std::vector<int> sourceColumn(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) sourceColumn[static_cast<std::size_t>(x)] = x * kWidth / width;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  int previousSourceY = -1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * rowBytes;
    const int sourceY = y * kHeight / height;
    if (sourceY == previousSourceY) {
      std::copy(row - rowBytes, row, row);  // a taller picture repeats source rows
      continue;
    }
    previousSourceY = sourceY;
    const Rgb* source = frame.data() + static_cast<std::size_t>(sourceY) * kWidth;
    std::uint8_t* pixel = row;
    for (int x = 0; x < width; ++x) {
      const Rgb& rgb = source[sourceColumn[static_cast<std::size_t>(x)]];
      *pixel++ = rgb.r;
      *pixel++ = rgb.g;
      *pixel++ = rgb.b;
      *pixel++ = 255;
    }
  }
  return out;
}

struct CanvasDeleter {
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
};
using CanvasPtr = std::unique_ptr<ChafaCanvas, CanvasDeleter>;

struct ConfigDeleter {
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
};
using ConfigPtr = std::unique_ptr<ChafaCanvasConfig, ConfigDeleter>;

struct TermInfoDeleter {
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
};
using TermInfoPtr = std::unique_ptr<ChafaTermInfo, TermInfoDeleter>;

void setSeq(ChafaTermInfo* info, ChafaTermSeq seq, const std::string& text) {
  GError* error = nullptr;
  chafa_term_info_set_seq(info, seq, text.c_str(), &error);
  if (error != nullptr) g_error_free(error);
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

struct PictureRenderer::Chafa {
  ChafaSymbolMap* symbolMap = nullptr;
  // The symbol canvas is kept while its size stays, as the splash redraws many times a second.
  CanvasPtr symbolCanvas;
  int symbolColumns = 0;
  int symbolRows = 0;

  Chafa() {
    chafa_set_n_threads(1);
    symbolMap = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbolMap,
                                 static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_symbol_map_remove_by_tags(symbolMap, CHAFA_SYMBOL_TAG_WIDE);
  }
  ~Chafa() { chafa_symbol_map_unref(symbolMap); }
  Chafa(const Chafa&) = delete;
  Chafa& operator=(const Chafa&) = delete;

  ChafaCanvas* symbolCanvasFor(int columns, int rows) {
    if (symbolCanvas && symbolColumns == columns && symbolRows == rows) return symbolCanvas.get();
    ConfigPtr config(chafa_canvas_config_new());
    chafa_canvas_config_set_geometry(config.get(), columns, rows);
    chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(config.get(), symbolMap);
    chafa_canvas_config_set_color_extractor(config.get(), CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
    // Preprocessing looks at the whole picture, so one changed outline could recolour
    // cells far from it.
    chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
    symbolCanvas.reset(chafa_canvas_new(config.get()));
    symbolColumns = columns;
    symbolRows = rows;
    return symbolCanvas.get();
  }
};

PictureRenderer::PictureRenderer() : chafa_(std::make_unique<Chafa>()) {}
PictureRenderer::~PictureRenderer() = default;

std::vector<TerminalCell> PictureRenderer::symbols(const Frame& frame, int columns, int rows) {
  std::vector<TerminalCell> cells(static_cast<std::size_t>(columns) * rows);
  if (columns <= 0 || rows <= 0) return cells;
  ChafaCanvas* canvas = chafa_->symbolCanvasFor(columns, rows);
  const int width = columns * kSymbolCellPixels;
  const int height = rows * kSymbolCellPixels;
  const std::vector<std::uint8_t> pixels = scaledRgba(frame, width, height);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.data(), width, height, width * 4);
  std::size_t at = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      TerminalCell& cell = cells[at++];
      cell.ch = chafa_canvas_get_char_at(canvas, x, y);
      gint fg = 0;
      gint bg = 0;
      chafa_canvas_get_colors_at(canvas, x, y, &fg, &bg);
      cell.bg = nearestPcColor(static_cast<std::uint32_t>(bg));
      // A blank's foreground is whatever chafa left there; keep it steady for the diff.
      cell.fg = cell.ch == U' ' ? cell.bg : nearestPcColor(static_cast<std::uint32_t>(fg));
      if (cell.ch != U' ' && cell.fg == cell.bg) cell.ch = U' ';
    }
  }
  return cells;
}

std::string PictureRenderer::image(const Frame& frame, TerminalGraphics kind, const PictureLayout& layout,
                                   int kittyId) {
  if (layout.columns <= 0 || layout.rows <= 0) return {};
  // Sixels are drawn at the terminal's own pixels. A kitty image is sent at about the
  // PC's resolution and the terminal scales it to the cells.
  int cellWidth = layout.cellWidth;
  int cellHeight = layout.cellHeight;
  if (kind == TerminalGraphics::kitty) {
    cellWidth = std::max(1, (kWidth + layout.columns - 1) / layout.columns);
    cellHeight = std::max(1, (kHeight + layout.rows - 1) / layout.rows);
  }
  const int width = layout.columns * cellWidth;
  int height = layout.rows * cellHeight;
  // Sixel bands are six rows high and chafa drops a partial band, rescaling the rest;
  // a source already a whole number of bands tall is drawn as it is.
  if (kind == TerminalGraphics::sixel) height -= height % 6;
  if (height <= 0) return {};

  ConfigPtr config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), layout.columns, layout.rows);
  chafa_canvas_config_set_cell_geometry(config.get(), cellWidth, cellHeight);
  chafa_canvas_config_set_pixel_mode(
      config.get(), kind == TerminalGraphics::kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  CanvasPtr canvas(chafa_canvas_new(config.get()));

  const std::vector<std::uint8_t> pixels = scaledRgba(frame, width, height);
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.data(), width, height, width * 4);

  // The terminal's sequences are given here rather than looked up by TERM: chafa's
  // database does not know that an xterm-256color may draw sixels.
  TermInfoPtr info(chafa_term_info_new());
  if (kind == TerminalGraphics::kitty) {
    // q=2: no replies into our input; C=1: the cursor stays, so nothing scrolls.
    setSeq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1,
           "\x1b_Ga=T,i=" + std::to_string(kittyId) + ",q=2,C=1,f=%1,s=%2,v=%3,c=%4,r=%5,m=1\x1b\\");
    setSeq(info.get(), CHAFA_TERM_SEQ_END_KITTY_IMAGE, "\x1b_Gm=0\x1b\\");
    setSeq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMAGE_CHUNK, "\x1b_Gm=1;");
    setSeq(info.get(), CHAFA_TERM_SEQ_END_KITTY_IMAGE_CHUNK, "\x1b\\");
  } else {
    setSeq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS, "\x1bP%1;%2;%3q");
    setSeq(info.get(), CHAFA_TERM_SEQ_END_SIXELS, "\x1b\\");
  }
  GString* printed = chafa_canvas_print(canvas.get(), info.get());
  std::string bytes(printed->str, printed->len);
  g_string_free(printed, TRUE);
  return bytes;
}

}  // namespace quirk
