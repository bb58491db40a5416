#pragma once

namespace quirk {

// The PC's monitor showed its 320x200 at 4:3, each pixel 1.2 times as tall as wide:
// every front end that shows the screen as pixels shows it as 320x240 would be.
inline constexpr int kShownWidth = 320;
inline constexpr int kShownHeight = 240;

struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};

enum class PictureFit {
  // The largest whole multiple of 320x240 that fits: every pixel column equally wide.
  wholeScales,
  // The largest 4:3 size that fits, by nearest neighbour (pixel columns one device pixel
  // apart in width); a whole multiple instead where that fills at least 90% of it.
  fill,
};

// The size of the picture in an area of width x height device pixels. An area too small
// for 320x240 gets the largest 4:3 size either way; an empty one, 1x1.
PictureSize fitPicture(long long width, long long height, PictureFit fit);

// The whole multiple of 320x240 a picture of that size is; 0 for any other size.
int wholeScaleOf(const PictureSize& picture);

}  // namespace quirk
