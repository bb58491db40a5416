#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machine/screen.h"

namespace quirk {

// A few lines the window shows over the bottom of the picture for a while (where F12
// put its screenshot), in the PC's 8x8 font, white on blue: a full screen window has no
// title bar to say it in, and a message on stderr is seldom seen.

inline constexpr int kNoticeLines = 4;

// The UTF-8 text as code page 437 lines of at most 40 characters, broken at blanks. Of a
// longer text the first line and the end are kept, the cut marked "...".
std::vector<std::string> noticeLines(std::string_view text);

// The first pixel row the lines cover.
int noticeTop(std::size_t lineCount);

// Draws the lines over the frame, from noticeTop() to the bottom.
void drawNotice(ColorFrame& frame, const std::vector<std::string>& lines);

}  // namespace quirk
