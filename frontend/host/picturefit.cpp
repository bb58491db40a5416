/*
 * Sizes the 4:3 picture for an area in integer arithmetic, choosing between the largest fit and a
 * whole multiple of 320x240.
 */
#include "frontend/host/picturefit.h"

#include <algorithm>

namespace quirk {

PictureSize fitPicture(long long width, long long height, PictureFit fit) {
  width = std::max(width, 1LL);
  height = std::max(height, 1LL);
  // The largest 4:3 size, limited by the height or by the width.
  PictureSize full;
  if (width * kShownHeight > height * kShownWidth) {
    full = {static_cast<int>(std::max(1LL, height * kShownWidth / kShownHeight)), static_cast<int>(height)};
  } else {
    full = {static_cast<int>(width), static_cast<int>(std::max(1LL, width * kShownHeight / kShownWidth))};
  }
  const long long scale = std::min(width / kShownWidth, height / kShownHeight);
  if (scale < 1) return full;
  const PictureSize whole{static_cast<int>(kShownWidth * scale), static_cast<int>(kShownHeight * scale)};
  // Widths are compared in tenths: 1920x1080 gives full 1440x1080 and whole 1280x960, and 12800 is
  // below 12960, so fill takes full.
  if (fit == PictureFit::wholeScales || 10LL * whole.width >= 9LL * full.width) return whole;
  return full;
}

// The division rounds down, so both sides are checked again: 641x480 gives scale 2 but returns 0.
int wholeScaleOf(const PictureSize& picture) {
  const int scale = picture.width / kShownWidth;
  return scale >= 1 && picture.width == kShownWidth * scale && picture.height == kShownHeight * scale ? scale : 0;
}

}  // namespace quirk
