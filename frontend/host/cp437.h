#pragma once

#include <cstdint>
#include <optional>

namespace quirk {

// Code page 437 as Unicode. Codes 1 to 31 and 127 are their display glyphs (smileys,
// arrows, the house); code 0 is a blank.
char32_t cp437ToUnicode(std::uint8_t code);

// The code page 437 byte for a Unicode character, or '?' when it has none.
std::uint8_t unicodeToCp437(char32_t ch);

// The code page 437 byte a typed character gives; none for a character the PC has
// nothing like (controls included).
std::optional<std::uint8_t> typedCp437(char32_t ch);

}  // namespace quirk
