#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "frontend/host/picturefit.h"
#include "machine/screen.h"

namespace quirk {

// Where the picture goes in a drawable, centred: by default the largest whole multiple
// of 320x240 that fits, so every pixel column is equally wide and rows differ by at
// most one; where not even 320x240 fits, the largest 4:3 rectangle.
SDL_Rect pictureRect(int width, int height, PictureFit fit = PictureFit::wholeScales);

// The whole multiple of 320x240 a picture rectangle shows; 0 below 320x240.
int pictureScale(const SDL_Rect& picture);

// For each of `shown` rows (or columns) of a picture, the machine's row (or column) of
// `source` it shows: the one under its middle, as nearest sampling does. At a whole
// multiple that is every row or column the same number of times.
std::vector<int> sourceLines(int shown, int source);

// The frame at scale x 320x240 as RGB, 3 bytes a pixel: what the window shows at that scale.
std::vector<std::uint8_t> scaledPicture(const Frame& frame, int scale);

}  // namespace quirk
