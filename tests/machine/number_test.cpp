/*
 * Pins down the text form of single-precision numbers in both directions. A table fixes the exact
 * spelling formatNumber gives, a sweep over float bit patterns feeds that text back through
 * parseSingle, and a list of good and bad strings marks out what parseDecimal accepts.
 */
#include "machine/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quirk {
namespace {

struct FormCase {
  float value;
  const char* text;
};

TEST(NumberForm, WholeNumbersAsPlainDigitsOthersShortest) {
  const FormCase cases[] = {
      {0, "0"},
      {-0.0f, "0"},
      {1, "1"},
      {-3, "-3"},
      {14, "14"},
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {-2.75f, "-2.75"},
      {1234567.5f, "1234567.5"},
      {16777216, "16777216"},
      {3e9f, "3000000000"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
      {-std::numeric_limits<float>::max(), "-340282346638528859811704183484516925440"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
  };
  for (const FormCase& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

// Every single the writer can meet reads back as itself, in the file's own form.
TEST(NumberForm, EveryFiniteSingleReadsBackAsItself) {
  // The counter has 64 bits so that it can pass 0xFFFFFFFF and end the loop, where a 32-bit one
  // would wrap round for ever. The odd step changes the low mantissa bits as well as the exponent.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 65521) {
    const auto pattern = static_cast<std::uint32_t>(bits);
    float value = 0;
    std::memcpy(&value, &pattern, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = formatNumber(value);
    ASSERT_EQ(text.find('+'), std::string::npos) << text;
    // Whole values must come out without point or exponent at any size, so even one near 1e38 is a
    // run of digits.
    if (value == std::floor(value)) {
      ASSERT_EQ(text.find_first_not_of("-0123456789"), std::string::npos) << text;
    }
    const std::optional<float> back = parseSingle(text);
    ASSERT_TRUE(back) << text;
    // Negative zero is written as "0", so its sign is lost on the way back.
    ASSERT_EQ(*back, value == 0 ? 0.0f : value) << text;
  }
}

TEST(NumberForm, ReadsOnlyDecimalText) {
  EXPECT_EQ(parseDecimal("2"), 2.0);
  EXPECT_EQ(parseDecimal("+2.5"), 2.5);
  EXPECT_EQ(parseDecimal("-.5"), -0.5);
  EXPECT_EQ(parseDecimal("1.5D2"), 150.0);
  EXPECT_EQ(parseDecimal("1e-2"), 0.01);
  // The whole string must be a number: a blank at either end or an exponent without digits spoils
  // it.
  for (const char* bad : {"", "-", ".", "e5", "1e", "1e+", " 1", "1 ", "0x10", "inf", "nan", "1,5", "1..2"}) {
    EXPECT_EQ(parseDecimal(bad), std::nullopt) << bad;
  }
  // Text that rounds to the largest float is accepted, but 1e39 is out of range and gives no value
  // instead of infinity.
  EXPECT_EQ(parseSingle("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(parseSingle("1e39"), std::nullopt);
}

}  // namespace
}  // namespace quirk
