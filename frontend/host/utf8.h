#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quirk {

// Appends the UTF-8 form of one character.
void appendUtf8(std::string& out, char32_t ch);

// One character decoded from the front of some bytes.
struct Utf8Char {
  enum class Status { ok, invalid, incomplete };
  Status status = Status::invalid;
  char32_t code = 0;       // when ok
  std::size_t length = 1;  // bytes it takes: the sequence when ok, else 1
};

// Decodes the character the bytes start with. A byte that starts no character, or a
// sequence that a wrong byte breaks (overlong forms and surrogates included), is
// invalid and one byte long, so the next character may start right after it; a
// sequence that is right so far but cut short by the end of the bytes is incomplete.
Utf8Char decodeUtf8(std::string_view bytes);

}  // namespace quirk
