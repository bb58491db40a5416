#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace quirk {

// ASCII case folding, for names that match regardless of case as on DOS.
inline std::string toLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

inline std::string toUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The text without the blanks, tabs and carriage returns at either end.
inline std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Whether a byte is a control character (0 to 31, or 127), which a message or trace
// writes as \xNN so that it stays one line and a terminal showing it does nothing.
inline bool isControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// Appends \xNN, two lower-case hex digits.
inline void appendHexEscape(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0f];
}

// Breaks a text into rows of at most `width` characters at its blanks; a word longer
// than a row is cut.
std::vector<std::string> wrapWords(std::string_view text, std::size_t width);

}  // namespace quirk
