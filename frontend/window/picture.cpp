/*
 * Works out where the picture sits in a drawable and which machine pixel each shown pixel takes.
 * sourceLines() holds the sampling rule, and scaledPicture() uses it for its rows.
 */
#include "frontend/window/picture.h"

#include <algorithm>

namespace quirk {

SDL_Rect pictureRect(int width, int height, PictureFit fit) {
  const PictureSize size = fitPicture(width, height, fit);
  return SDL_Rect{(width - size.width) / 2, (height - size.height) / 2, size.width, size.height};
}

int pictureScale(const SDL_Rect& picture) { return wholeScaleOf({picture.w, picture.h}); }

std::vector<int> sourceLines(int shown, int source) {
  std::vector<int> lines(static_cast<std::size_t>(std::max(shown, 0)));
  // The middle of row i, (i + 0.5) * source / shown, doubled to stay in integers: 240 rows from
  // 200 begin 0, 1, 2, 2, 3.
  for (int i = 0; i < shown; ++i) lines[i] = static_cast<int>((2LL * i + 1) * source / (2LL * shown));
  return lines;
}

std::vector<std::uint8_t> scaledPicture(const Frame& frame, int scale) {
  const int width = kShownWidth * scale;
  const int height = kShownHeight * scale;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int source : sourceLines(height, kHeight)) {
    for (int x = 0; x < width; ++x) {
      const Rgb& pixel = frame[source * kWidth + x / scale];
      rgb.insert(rgb.end(), {pixel.r, pixel.g, pixel.b});
    }
  }
  return rgb;
}

}  // namespace quirk
