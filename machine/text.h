#pragma once

#include <cctype>
#include <string>
#include <string_view>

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

}  // namespace quirk
