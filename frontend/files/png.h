#pragma once

#include <cstdint>
#include <string>

namespace quirk {

// A picture as PNG bytes: width x height pixels, row by row, 3 bytes a pixel (RGB) or 4
// (RGBA). Throws std::runtime_error.
std::string encodePng(int width, int height, bool alpha, const std::uint8_t* pixels);

}  // namespace quirk
