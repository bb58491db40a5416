/*
 * Saves the screen as a text dump or as a PNG. Both kinds are built completely in memory and then
 * go through writeFile, so the output file is not opened until its contents exist. Failures to
 * open, write or close become a std::runtime_error that carries the path and the system's reason.
 */
#include "frontend/files/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "frontend/files/png.h"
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
        // The mask keeps the index within the sixteen digits; foreground 14 on background 1 gives
        // "e1".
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
  // ferror also catches a write that failed before this flush. errno is saved at once because
  // fclose may change it.
  bool written = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
  int error = errno;
  // release() gives up ownership so that the deleter does not close the file a second time. The
  // close runs even after a failed flush, and the earlier error is the one reported.
  if (std::fclose(file.release()) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) throw std::runtime_error("cannot write the " + what + " " + path + ": " + std::strerror(error));
}

void writeFile(const std::string& path, const std::string& bytes, const std::string& what) {
  File file = openForWriting(path, what);
  // The count is not checked here because a short write sets the stream's error flag, which
  // closeWritten tests.
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  closeWritten(file, path, what);
}

}  // namespace

void writeScreenDump(const std::string& path, const Screen& screen) {
  writeFile(path, screenDump(screen), "screen dump");
}

void writeScreenshot(const std::string& path, const Screen& screen) {
  auto frame = std::make_unique<Frame>();
  screen.render(*frame);
  // Without alpha the encoder reads 3 bytes a pixel, 320 * 200 * 3 = 192000 in all, so Frame must
  // hold packed RGB rows with no padding.
  writeFile(path, encodePng(kWidth, kHeight, false, reinterpret_cast<const std::uint8_t*>(frame->data())),
            "screenshot");
}

}  // namespace quirk
