#pragma once

#include <string>

#include "frontend/terminal/layout.h"
#include "frontend/terminal/picture.h"

namespace quirk {

// Sixel and kitty images of the PC's screen, drawn at an ImageLayout's size: image
// pixel (x, y) shows PC pixel (x * 320 / width, y * 200 / height). Areas are given in
// image pixels.

// The image pixels that show the PC pixels of `source`.
PixelRect imageRectOf(const PixelRect& source, const ImageLayout& layout);

// The image area for new pixels at `changed` (image pixels): from the corner of the cell
// the change starts in, since a sixel image starts at the cursor's cell.
PixelRect sixelAreaFor(const PixelRect& changed, const ImageLayout& layout);

// A sixel image of `area`, to be sent with the cursor at the cell where the area's
// top-left corner lies. Only the pixels in `paint` are drawn; the rest of the area keeps
// what the terminal shows there. The palette is the PC colours the drawn pixels use.
std::string sixelImage(const ColorFrame& pixels, const ImageLayout& layout, const PixelRect& area,
                       const PixelRect& paint);

// The whole picture as kitty image `id`, zlib-compressed, placed at the cursor with the
// cursor left where it is.
std::string kittyImage(const ColorFrame& pixels, const ImageLayout& layout, int id);

// New pixels for `area` of kitty image `id`, written into it in place.
std::string kittyEdit(const ColorFrame& pixels, const ImageLayout& layout, int id, const PixelRect& area);

}  // namespace quirk
