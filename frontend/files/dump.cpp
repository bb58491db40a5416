#include "frontend/files/dump.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "frontend/host/cp437.h"
#include "frontend/host/utf8.h"

namespace quirk {

std::string screenDump(const Screen& screen) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "mode " + std::to_string(screen.mode()) + "\n";
  if (!screen.graphics()) {
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) appendUtf8(out, cp437ToUnicode(screen.cell(row, column).ch));
      out += '\n';
    }
    out += "--\n";
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const Cell& cell = screen.cell(row, column);
        out += kHex[cell.fg & 15];
        out += kHex[cell.bg & 15];
      }
      out += '\n';
    }
    return out;
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) out += kHex[screen.pixel(x, y) & 15];
    out += '\n';
  }
  return out;
}

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File openForWriting(const std::string& path, const std::string& what) {
  File file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot write the " + what + " " + path + ": " + std::strerror(errno));
  return file;
}

// Writes are buffered, so a full disk may show only when they go out or at the close.
void closeWritten(File& file, const std::string& path, const std::string& what) {
  bool written = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
  int error = errno;
  if (std::fclose(file.release()) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) throw std::runtime_error("cannot write the " + what + " " + path + ": " + std::strerror(error));
}

}  // namespace

void writeScreenDump(const std::string& path, const Screen& screen) {
  const std::string bytes = screenDump(screen);
  File file = openForWriting(path, "screen dump");
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  closeWritten(file, path, "screen dump");
}

void writeScreenshot(const std::string& path, const Screen& screen) {
  auto frame = std::make_unique<Frame>();
  screen.render(*frame);

  File file = openForWriting(path, "screenshot");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot write the screenshot " + path);
  }
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) rows[y] = reinterpret_cast<png_bytep>(&(*frame)[y * kWidth]);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write the screenshot " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  closeWritten(file, path, "screenshot");
}

}  // namespace quirk
