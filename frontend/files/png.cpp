/*
 * Encodes 8-bit RGB or RGBA pixels as a PNG held in a string. libpng hands its output piece by
 * piece to append, which finds the string through the io pointer.
 */
#include "frontend/files/png.h"

#include <png.h>

#include <stdexcept>
#include <vector>

namespace quirk {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

std::string encodePng(int width, int height, bool alpha, const std::uint8_t* pixels) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot make a PNG");
  }
  // Rows are packed: 320 RGB pixels take 960 bytes, so row 2 starts at byte 1920.
  const std::size_t stride = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels + stride * y);
  // libpng reports errors by jumping back here with a nonzero value, so this must precede the
  // calls below. The strings and rows are built earlier because a jump runs no destructors for
  // objects created after this point.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot make a PNG");
  }
  png_set_write_fn(png, &bytes, &append, nullptr);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace quirk
