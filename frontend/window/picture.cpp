#include "frontend/window/picture.h"

#include <algorithm>

namespace quirk {

SDL_Rect pictureRect(int width, int height) {
  SDL_Rect rect{0, 0, width, height};
  const int scale = std::min(width / kShownWidth, height / kShownHeight);
  if (scale >= 1) {
    rect.w = kShownWidth * scale;
    rect.h = kShownHeight * scale;
  } else if (static_cast<long long>(width) * kShownHeight > static_cast<long long>(height) * kShownWidth) {
    rect.w = static_cast<int>(static_cast<long long>(height) * kShownWidth / kShownHeight);
  } else {
    rect.h = static_cast<int>(static_cast<long long>(width) * kShownHeight / kShownWidth);
  }
  rect.x = (width - rect.w) / 2;
  rect.y = (height - rect.h) / 2;
  return rect;
}

int pictureScale(const SDL_Rect& picture) { return picture.w % kShownWidth == 0 ? picture.w / kShownWidth : 0; }

std::vector<int> sourceLines(int shown, int source) {
  std::vector<int> lines(static_cast<std::size_t>(std::max(shown, 0)));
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
