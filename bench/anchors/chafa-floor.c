/* The floor of the splash in block symbols: the deadline loop of deadline-loop.c, and at
 * each tick libchafa matching CELLS new 8x8 blocks of PC colours, as quirk configures it,
 * and BYTES written. What no painter that asks libchafa for the blocks a tick brings can
 * go below.
 *
 *   chafa-floor CELLS BYTES */
#include <chafa.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const unsigned char kPalette[16][3] = {
    {0, 0, 0},      {0, 0, 170},     {0, 170, 0},     {0, 170, 170}, {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},   {170, 170, 170}, {85, 85, 85},    {85, 85, 255}, {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},  {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int cells = atoi(argv[1]);
  const int bytes = atoi(argv[2]) > 0 ? atoi(argv[2]) : 1;
  chafa_set_n_threads(1);
  ChafaSymbolMap* map = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(map, (ChafaSymbolTags)(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
  chafa_symbol_map_remove_by_tags(map, CHAFA_SYMBOL_TAG_WIDE);
  ChafaCanvas* canvas = NULL;
  if (cells > 0) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, cells, 1);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(config, map);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    canvas = chafa_canvas_new(config);
  }
  unsigned char* rgb = calloc((size_t)(cells > 0 ? cells : 1) * 64 * 3, 1);
  char* out = malloc((size_t)bytes);
  memset(out, 'x', (size_t)bytes);
  const long periodNs = 1000000000L * 10 / 182;
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  for (unsigned tick = 0;; ++tick) {
    deadline.tv_nsec += periodNs;
    while (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_nsec -= 1000000000L;
      ++deadline.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL);
    if (canvas != NULL) {
      /* Stripes of colours that differ from tick to tick, as the band's edges bring. */
      for (int i = 0; i < cells * 64; ++i) memcpy(&rgb[i * 3], kPalette[(i / 8 * 7 + tick * 3 + (i % 8 > 3)) % 16], 3);
      chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb, cells * 8, 8, cells * 24);
    }
    if (write(1, out, (size_t)bytes) < 0) return 1;
  }
}
