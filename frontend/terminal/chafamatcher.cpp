/*
 * Picks a character and two colours for each 8 by 8 pixel cell of a one-row strip, by drawing the
 * strip on a libchafa canvas and reading the cells back. One symbol map serves every canvas; a
 * canvas is made when its width is first asked for and then kept. match() draws on these kept
 * canvases, so one matcher must not be used by two threads at once.
 */
#include "frontend/terminal/chafamatcher.h"

#include <chafa.h>

#include <map>

namespace quirk {
namespace {

constexpr int kCellPixels = 8;

struct CanvasDeleter {
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
};
using CanvasPtr = std::unique_ptr<ChafaCanvas, CanvasDeleter>;

struct ConfigDeleter {
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
};
using ConfigPtr = std::unique_ptr<ChafaCanvasConfig, ConfigDeleter>;

class ChafaMatcher final : public SymbolMatcher {
 public:
  ChafaMatcher() {
    chafa_set_n_threads(1);
    symbolMap_ = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbolMap_,
                                 static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    // Has to follow the add, as it takes symbols out of what is already in the map.
    chafa_symbol_map_remove_by_tags(symbolMap_, CHAFA_SYMBOL_TAG_WIDE);
  }
  ~ChafaMatcher() override {
    // Members are destroyed only after this body, so without the clear the map would be released
    // before the canvases set up with it.
    canvases_.clear();
    chafa_symbol_map_unref(symbolMap_);
  }
  ChafaMatcher(const ChafaMatcher&) = delete;
  ChafaMatcher& operator=(const ChafaMatcher&) = delete;

  void match(const std::vector<std::uint8_t>& rgb, int cells, std::vector<Match>& out) override {
    ChafaCanvas* canvas = canvasFor(cells);
    // For 80 cells this is 640 pixels, so a row is 1920 bytes and rgb must hold 8 of them, without
    // padding.
    const int pixelWidth = cells * kCellPixels;
    // Plain RGB: the pixels are opaque, and libchafa then has no alpha to work through.
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), pixelWidth, kCellPixels, pixelWidth * 3);
    for (int i = 0; i < cells; ++i) {
      Match found;
      found.ch = chafa_canvas_get_char_at(canvas, i, 0);
      gint fg = 0;
      gint bg = 0;
      chafa_canvas_get_colors_at(canvas, i, 0, &fg, &bg);
      // The mask drops the sign bits too: libchafa's -1 for a transparent colour would come out as
      // 0xFFFFFF.
      found.fg = static_cast<std::uint32_t>(fg) & 0xFFFFFF;
      found.bg = static_cast<std::uint32_t>(bg) & 0xFFFFFF;
      out.push_back(found);
    }
  }

 private:
  // One canvas for each width in cells, one row high.
  ChafaCanvas* canvasFor(int cells) {
    // The first use of a width leaves an empty pointer here, filled below through the reference.
    CanvasPtr& canvas = canvases_[cells];
    if (canvas) return canvas.get();
    ConfigPtr config(chafa_canvas_config_new());
    chafa_canvas_config_set_geometry(config.get(), cells, 1);
    chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(config.get(), symbolMap_);
    chafa_canvas_config_set_color_extractor(config.get(), CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
    canvas.reset(chafa_canvas_new(config.get()));
    return canvas.get();
  }

  ChafaSymbolMap* symbolMap_ = nullptr;
  std::map<int, CanvasPtr> canvases_;
};

}  // namespace

std::unique_ptr<SymbolMatcher> makeChafaMatcher() { return std::make_unique<ChafaMatcher>(); }

}  // namespace quirk
