#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quirk {

// Numbers in the settings file's written form, which the trace shares. Only the C
// library converts, so every build of the machine gives the same bytes.

// A single-precision real as the settings file holds it: a whole number as plain digits
// (no point, no exponent), anything else in the fewest digits that read back as the same
// single; a minus sign for negatives and never a plus.
std::string formatNumber(double value);

// Decimal text: an optional sign, digits with an optional point, and an optional
// exponent written with E or D. Nothing else, not even blanks.
std::optional<double> parseDecimal(std::string_view text);

// The same text read straight to a single, so it rounds once; nothing when it lies
// beyond the largest single.
std::optional<float> parseSingle(std::string_view text);

}  // namespace quirk
