/*
 * Turns a frame of PC colour numbers into escape sequences that show it as an image in the
 * terminal, either as sixel data or as kitty commands. Both paths scale by nearest neighbour
 * through the same source mapping, so a part redrawn later lines up with the image sent before.
 * For a partial update, a changed rectangle in PC pixels first becomes image pixels; sixel then
 * widens it to start on a cell corner, while kitty edits the rectangle in place. Kitty pixels go
 * through zlib, then base64, then pieces; sixel pixels become six-row bands, one pass for each
 * colour present. Nothing is kept between calls.
 */
#include "frontend/terminal/pixelimages.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace quirk {
namespace {

// Kitty takes base64 in pieces of at most this many bytes.
constexpr std::size_t kKittyChunk = 4096;

// Rounds down, so x from 0 to width - 1 stays within the PC's columns. The width must not be zero.
int sourceX(int x, const ImageLayout& layout) {
  return static_cast<int>(static_cast<long long>(x) * kWidth / layout.width);
}
int sourceY(int y, const ImageLayout& layout) {
  return static_cast<int>(static_cast<long long>(y) * kHeight / layout.height);
}
// The first image pixel whose PC pixel is at or past `source`.
int firstImagePixel(int source, int sourceSize, int imageSize) {
  // Rounds up, which makes it the inverse of sourceX and sourceY. With 320 PC columns on 1000
  // image pixels, column 1 gives (1000 + 319) / 320 = 4: pixel 4 is the first to show column 1,
  // pixel 3 still shows column 0.
  return static_cast<int>((static_cast<long long>(source) * imageSize + sourceSize - 1) / sourceSize);
}

// Runs of image columns that show the same PC column, across [x0, x1).
struct ColumnRun {
  int source = 0;
  int count = 0;
};

// At 1000 pixels for 320 columns the first runs are 4 and 3 pixels long. Callers then look up a
// colour once per run rather than once per pixel.
std::vector<ColumnRun> columnRuns(const ImageLayout& layout, int x0, int x1) {
  std::vector<ColumnRun> runs;
  for (int x = x0; x < x1; ++x) {
    const int source = sourceX(x, layout);
    if (!runs.empty() && runs.back().source == source) {
      ++runs.back().count;
    } else {
      runs.push_back({source, 1});
    }
  }
  return runs;
}

// Sixel run-length form: "!count" before a repeated character.
void appendRepeated(std::string& out, char ch, int count) {
  if (count <= 0) return;
  // Up to three characters the plain form is no longer than the counted one: "!3A" saves nothing
  // over "AAA", but "!4A" is shorter than "AAAA".
  if (count > 3) {
    out += '!';
    out += std::to_string(count);
    out += ch;
  } else {
    out.append(static_cast<std::size_t>(count), ch);
  }
}

void appendBase64(std::string& out, const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += kDigits[(n >> 6) & 63];
    out += kDigits[n & 63];
  }
  // One or two bytes are left over. One gives two digits and "==", two give three digits and "=",
  // so the length stays a multiple of four.
  if (i < bytes.size()) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += '=';
  }
}

// The RGB bytes of `area`, row by row, through zlib.
std::string compressedRgb(const ColorFrame& pixels, const ImageLayout& layout, const PixelRect& area) {
  // A small change needs no big window: zlib's own would cost more to set up than to use.
  const long long rawBytes = 3LL * (area.x1 - area.x0) * (area.y1 - area.y0);
  // The second value is the window size as a power of two: 1 KiB for a small area, 32 KiB
  // otherwise. The stream's header records it, so the reader needs no telling.
  const bool small = rawBytes < 65536;
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, small ? 10 : 15, small ? 4 : 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("zlib cannot start");
  }
  const std::vector<ColumnRun> runs = columnRuns(layout, area.x0, area.x1);
  std::array<std::array<char, 3>, 16> rgbOf{};
  for (int color = 0; color < 16; ++color) {
    const Rgb rgb = pcColor(color);
    rgbOf[color] = {static_cast<char>(rgb.r), static_cast<char>(rgb.g), static_cast<char>(rgb.b)};
  }
  // Rows go to zlib a batch at a time.
  constexpr std::size_t kBatch = 65536;
  const std::size_t rowBytes = static_cast<std::size_t>(area.x1 - area.x0) * 3;
  std::string raw;
  raw.reserve(kBatch + rowBytes);
  std::string out;
  std::array<char, 16384> buffer{};
  for (int y = area.y0; y < area.y1; ++y) {
    const std::uint8_t* source = pixels.data() + sourceY(y, layout) * kWidth;
    for (const ColumnRun& run : runs) {
      // Pixel values index 16 entries here, so the frame must hold only colour numbers 0 to 15.
      const std::array<char, 3>& rgb = rgbOf[source[run.source]];
      for (int i = 0; i < run.count; ++i) raw.append(rgb.data(), 3);
    }
    const bool last = y + 1 == area.y1;
    if (raw.size() < kBatch && !last) continue;
    stream.next_in = reinterpret_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    // The last row must go in with Z_FINISH, or zlib would keep back data and leave the stream
    // without its end. An area of no rows never gets here and yields an empty string.
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    // A full buffer may mean more output is waiting, so deflate is called until it leaves room.
    // Only then may raw be cleared, as zlib reads straight from it.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, flush);
      out.append(buffer.data(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
    raw.clear();
  }
  deflateEnd(&stream);
  return out;
}

// One kitty command with its payload split into pieces; the pieces after the first
// carry `moreKeys`.
void appendKittyCommand(std::string& out, const std::string& keys, const std::string& moreKeys,
                        const std::string& payload) {
  std::string encoded;
  appendBase64(encoded, payload);
  std::size_t at = 0;
  // Runs at least once, so an empty payload still sends its command. 10000 encoded bytes go as
  // 4096, 4096 and 1808, with m=0 on the last alone; 4096 being a multiple of four, no base64
  // group is split.
  do {
    const std::size_t length = std::min(kKittyChunk, encoded.size() - at);
    const bool last = at + length >= encoded.size();
    out += "\x1b_G";
    out += at == 0 ? keys : moreKeys;
    out += last ? ",m=0;" : ",m=1;";
    out.append(encoded, at, length);
    out += "\x1b\\";
    at += length;
  } while (at < encoded.size());
}

}  // namespace

// Both edges round the same way, so neighbouring rectangles neither overlap nor leave a gap. In an
// image smaller than the PC's picture the result can be empty: at 160 pixels wide, column 1 alone
// maps to 1 up to 1.
PixelRect imageRectOf(const PixelRect& source, const ImageLayout& layout) {
  return {firstImagePixel(source.x0, kWidth, layout.width), firstImagePixel(source.y0, kHeight, layout.height),
          firstImagePixel(source.x1, kWidth, layout.width), firstImagePixel(source.y1, kHeight, layout.height)};
}

// A sixel image starts at a cell's corner, so the top-left moves back to one: with cells 8 wide,
// 21 becomes 16. The right and bottom edges can stay where they are.
PixelRect sixelAreaFor(const PixelRect& changed, const ImageLayout& layout) {
  return {changed.x0 - changed.x0 % layout.cellWidth, changed.y0 - changed.y0 % layout.cellHeight, changed.x1,
          changed.y1};
}

std::string sixelImage(const ColorFrame& pixels, const ImageLayout& layout, const PixelRect& area,
                       const PixelRect& paint) {
  const int width = area.x1 - area.x0;
  const int height = area.y1 - area.y0;
  if (width <= 0 || height <= 0 || paint.x1 <= paint.x0 || paint.y1 <= paint.y0) return {};
  // Columns before the painted ones are one run of nothing.
  std::vector<ColumnRun> runs;
  // Source -1 marks columns that get no colour in any band, yet still push the painted ones to
  // their place. The paint rectangle must lie within the area.
  if (paint.x0 > area.x0) runs.push_back({-1, paint.x0 - area.x0});
  for (const ColumnRun& run : columnRuns(layout, paint.x0, paint.x1)) runs.push_back(run);

  // Pixels left at 0 keep what is under them (P2 = 1); raster attributes: square pixels.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  unsigned used = 0;
  for (int y = paint.y0; y < paint.y1; ++y) {
    // When scaled up, several image rows show one PC row, and its colours need collecting only
    // once.
    if (y > paint.y0 && sourceY(y, layout) == sourceY(y - 1, layout)) continue;
    const std::uint8_t* source = pixels.data() + sourceY(y, layout) * kWidth;
    for (const ColumnRun& run : runs) {
      if (run.source >= 0) used |= 1u << source[run.source];
    }
  }
  for (int color = 0; color < 16; ++color) {
    if ((used & (1u << color)) == 0) continue;
    const Rgb rgb = pcColor(color);
    // Sixel colours are percentages, rounded here to the nearest: 170 gives (17000 + 127) / 255 =
    // 67.
    const auto percent = [](std::uint8_t value) { return std::to_string((value * 100 + 127) / 255); };
    out += "#" + std::to_string(color) + ";2;" + percent(rgb.r) + ";" + percent(rgb.g) + ";" + percent(rgb.b);
  }

  std::array<std::vector<std::uint8_t>, 16> masks;
  for (auto& mask : masks) mask.assign(runs.size(), 0);
  // Bands count from the area's top, not the paint's, since the terminal places them from there.
  // Rows outside the paint set no bits and so stay transparent.
  for (int top = area.y0; top < area.y1; top += 6) {
    for (auto& mask : masks) std::fill(mask.begin(), mask.end(), 0);
    unsigned bandColors = 0;
    for (int k = 0; k < 6 && top + k < area.y1; ++k) {
      if (top + k < paint.y0 || top + k >= paint.y1) continue;
      const std::uint8_t* source = pixels.data() + sourceY(top + k, layout) * kWidth;
      for (std::size_t j = 0; j < runs.size(); ++j) {
        if (runs[j].source < 0) continue;
        const std::uint8_t color = source[runs[j].source];
        masks[color][j] = static_cast<std::uint8_t>(masks[color][j] | (1u << k));
        bandColors |= 1u << color;
      }
    }
    bool firstColor = true;
    for (int color = 0; color < 16; ++color) {
      if ((bandColors & (1u << color)) == 0) continue;
      if (!firstColor) out += '$';  // back to the band's start for the next colour
      firstColor = false;
      out += '#';
      out += std::to_string(color);
      const std::vector<std::uint8_t>& mask = masks[color];
      std::size_t end = mask.size();
      while (end > 0 && mask[end - 1] == 0) --end;  // nothing to draw after the last bits
      // No sixel character is 0, so the first one always differs; the flush it causes has count 0
      // and writes nothing.
      char pending = 0;
      int count = 0;
      for (std::size_t j = 0; j < end; ++j) {
        // Bit k stands for the band's row k, the top one lowest: rows 0 and 2 give 1 + 4 = 5,
        // written as 'D'. Neighbouring runs with equal bits merge into one count.
        const char ch = static_cast<char>('?' + mask[j]);
        if (ch != pending) {
          appendRepeated(out, pending, count);
          pending = ch;
          count = 0;
        }
        count += runs[j].count;
      }
      appendRepeated(out, pending, count);
    }
    // Written even after a band without colours, or later bands would land too high.
    if (top + 6 < area.y1) out += '-';
  }
  out += "\x1b\\";
  return out;
}

std::string kittyImage(const ColorFrame& pixels, const ImageLayout& layout, int id) {
  // s and v give the size of the pixels before compression. C=1 leaves the cursor where it was,
  // and q=2 keeps the terminal from sending replies that would arrive as input.
  std::string keys = "a=T,i=" + std::to_string(id) + ",q=2,C=1,f=24,o=z,s=" + std::to_string(layout.width) +
                     ",v=" + std::to_string(layout.height);
  // Without the terminal's pixel size, the image is fitted to the cells instead.
  if (!layout.pixelsKnown) keys += ",c=" + std::to_string(layout.columns) + ",r=" + std::to_string(layout.rows);
  std::string out;
  appendKittyCommand(out, keys, "q=2", compressedRgb(pixels, layout, {0, 0, layout.width, layout.height}));
  return out;
}

// The id must be that of an image already sent with the same layout, as the area is in that
// image's pixels.
std::string kittyEdit(const ColorFrame& pixels, const ImageLayout& layout, int id, const PixelRect& area) {
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return {};
  const std::string image = "a=f,i=" + std::to_string(id) + ",q=2";
  // r=1 edits the image's own (first) frame; X=1 replaces the pixels rather than blending.
  const std::string keys = image + ",r=1,X=1,f=24,o=z,x=" + std::to_string(area.x0) + ",y=" + std::to_string(area.y0) +
                           ",s=" + std::to_string(area.x1 - area.x0) + ",v=" + std::to_string(area.y1 - area.y0);
  std::string out;
  appendKittyCommand(out, keys, image, compressedRgb(pixels, layout, area));
  return out;
}

}  // namespace quirk
