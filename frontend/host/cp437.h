#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/host/utf8.h"

namespace quirk {

// Code page 437 as Unicode. Codes 1 to 31 and 127 are their display glyphs (smileys,
// arrows, the house); code 0 is a blank.
char32_t cp437ToUnicode(std::uint8_t code);

// The code page 437 byte for a Unicode character, or '?' when it has none.
std::uint8_t unicodeToCp437(char32_t ch);

// A whole code page 437 string as UTF-8.
std::string cp437ToUtf8(std::string_view text);

}  // namespace quirk
