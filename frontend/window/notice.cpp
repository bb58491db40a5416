/*
 * Turns a message into short lines of code page 437 and paints them into the bottom rows of a
 * colour frame. The layout and the drawing share noticeTop(), so the height follows from the
 * number of lines alone.
 */
#include "frontend/window/notice.h"

#include <algorithm>

#include "frontend/host/cp437.h"
#include "frontend/host/utf8.h"
#include "machine/text.h"

namespace quirk {
namespace {

constexpr int kGlyphSize = 8;
constexpr int kPadding = 2;  // pixel rows above and below the lines
constexpr std::uint8_t kNoticeFg = 15;
constexpr std::uint8_t kNoticeBg = 1;

}  // namespace

std::vector<std::string> noticeLines(std::string_view text) {
  std::string cp437;
  while (!text.empty()) {
    const Utf8Char ch = decodeUtf8(text);
    cp437 += static_cast<char>(ch.status == Utf8Char::Status::ok ? unicodeToCp437(ch.code) : '?');
    text.remove_prefix(ch.length);
  }
  std::vector<std::string> lines = wrapWords(cp437, kColumns);
  // Of six lines, the second and third go; the dots then overwrite the start of the new second
  // line, so it grows no wider.
  if (lines.size() > kNoticeLines) {
    lines.erase(lines.begin() + 1, lines.end() - (kNoticeLines - 1));
    lines[1].replace(0, std::min<std::size_t>(3, lines[1].size()), "...");
  }
  return lines;
}

// Two lines take 2 * 8 + 2 * 2 = 20 rows. Negative when the lines are taller than the frame, which
// drawNotice() clips.
int noticeTop(std::size_t lineCount) { return kHeight - static_cast<int>(lineCount) * kGlyphSize - 2 * kPadding; }

void drawNotice(ColorFrame& frame, const std::vector<std::string>& lines) {
  const int top = noticeTop(lines.size());
  std::fill(frame.begin() + static_cast<std::ptrdiff_t>(std::max(top, 0)) * kWidth, frame.end(), kNoticeBg);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    const int y0 = top + kPadding + static_cast<int>(line) * kGlyphSize;
    for (std::size_t column = 0; column < lines[line].size() && column < kColumns; ++column) {
      const std::uint8_t* glyph = glyph8x8(static_cast<std::uint8_t>(lines[line][column]));
      for (int row = 0; row < kGlyphSize; ++row) {
        if (y0 + row < 0) continue;
        for (int bit = 0; bit < kGlyphSize; ++bit) {
          // The glyph's highest bit is its leftmost pixel; clear bits keep the background.
          if ((glyph[row] >> (7 - bit) & 1) == 0) continue;
          frame[static_cast<std::size_t>(y0 + row) * kWidth + column * kGlyphSize + bit] = kNoticeFg;
        }
      }
    }
  }
}

}  // namespace quirk
