/*
 * Converts single characters to and from UTF-8, six bits to a continuation byte; the decoder
 * accepts only well-formed sequences and reads nothing past the end of the view.
 */
#include "frontend/host/utf8.h"

namespace quirk {

void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
    return;
  }
  char bytes[4];
  std::size_t count = 0;
  if (ch < 0x800) {
    bytes[count++] = static_cast<char>(0xC0 | (ch >> 6));
  } else if (ch < 0x10000) {
    bytes[count++] = static_cast<char>(0xE0 | (ch >> 12));
    bytes[count++] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
  } else {
    bytes[count++] = static_cast<char>(0xF0 | (ch >> 18));
    bytes[count++] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
  }
  // Every multi-byte form ends with the low six bits: U+20AC gives E2 82 AC.
  bytes[count++] = static_cast<char>(0x80 | (ch & 0x3F));
  out.append(bytes, count);
}

Utf8Char decodeUtf8(std::string_view bytes) {
  using Status = Utf8Char::Status;
  if (bytes.empty()) return {Status::incomplete, 0, 0};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Status::ok, lead, 1};

  // The length from the lead byte, and the range its second byte must lie in: that
  // range is what rules out overlong forms, surrogates and codes past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF cannot lead; the default result is invalid with
    // length 1.
    return {};
  }

  // Keeps the lead byte's payload bits: five for length 2, four for 3, three for 4.
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    // Checked byte by byte, so a wrong byte wins over a missing one: E2 41 is invalid, E2 82
    // incomplete.
    if (i >= bytes.size()) return {Status::incomplete, 0, 1};
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return {};
    code = (code << 6) | (byte & 0x3F);
  }
  return {Status::ok, code, length};
}

}  // namespace quirk
