/*
 * Turns numbers into settings-file text and back, with the C library doing the rounding. Both
 * parse functions send their text through toLocale, which checks the syntax and rewrites it for
 * strtod or strtof; formatNumber prints with snprintf and passes fractions back through
 * fromLocale.
 */
#include "machine/number.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quirk {
namespace {

// The C library writes and reads the decimal point of the process's numeric locale.
std::string_view localePoint() {
  const char* point = std::localeconv()->decimal_point;
  return point != nullptr && *point != '\0' ? point : ".";
}

std::string fromLocale(std::string_view text) {
  const std::string_view point = localePoint();
  const std::size_t at = point == "." ? std::string_view::npos : text.find(point);
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, at)) + "." + std::string(text.substr(at + point.size()));
}

// The text in the form strtod takes here: D as E, the locale's point, no plus sign.
std::optional<std::string> toLocale(std::string_view text) {
  std::size_t i = 0;
  auto digitsFrom = [&] {
    const std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) ++i;
    return i > start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = digitsFrom();
  if (i < text.size() && text[i] == '.') {
    ++i;
    // digitsFrom() has to stand first: with the operands swapped, "1.5" would skip the call, leave
    // the 5 unread and be refused below.
    digits = digitsFrom() || digits;
  }
  // One digit on either side of the point is enough, so "5." and ".5" pass while "-" and "." do
  // not.
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digitsFrom()) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  std::string out;
  for (const char c : text.substr(text[0] == '+' ? 1 : 0)) {
    if (c == '.') {
      out += localePoint();
    } else {
      out += (c == 'd' || c == 'D') ? 'e' : c;
    }
  }
  return out;
}

}  // namespace

std::string formatNumber(double value) {
  const auto single = static_cast<float>(value);
  if (std::isnan(single)) return "NaN";
  if (std::isinf(single)) return single > 0 ? "Inf" : "-Inf";
  // Negative zero compares equal to 0 too, so it is written without its sign.
  if (single == 0) return "0";
  char buffer[64];
  if (single == std::floor(single)) {
    // Every single of 2^24 or more is whole; %.0f gives all its digits exactly.
    std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(single));
    return buffer;
  }
  // Tries 1, 2, 3... significant digits until the text reads back as the same single: 0.1 stops at
  // one digit. Nine digits identify any single, which bounds the loop.
  for (int precision = 1;; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(single));
    if (std::strtof(buffer, nullptr) == single || precision >= 9) return fromLocale(buffer);
  }
}

std::optional<double> parseDecimal(std::string_view text) {
  const std::optional<std::string> c = toLocale(text);
  if (!c) return std::nullopt;
  return std::strtod(c->c_str(), nullptr);
}

std::optional<float> parseSingle(std::string_view text) {
  const std::optional<std::string> c = toLocale(text);
  if (!c) return std::nullopt;
  const float value = std::strtof(c->c_str(), nullptr);
  // strtof gives infinity on overflow, so "1e39" yields nothing here although parseDecimal accepts
  // it.
  if (std::isinf(value)) return std::nullopt;
  return value;
}

}  // namespace quirk
