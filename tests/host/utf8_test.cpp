/*
 * Checks a decoder that takes one UTF-8 character off the front of a byte string, and the encoder
 * that goes with it. Rows of a table give the input with the status, length and code expected, and
 * one parameterised test runs them all. A last test sends code points through the encoder and
 * back.
 */
#include "frontend/host/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quirk {
namespace {

using Status = Utf8Char::Status;

struct DecodeCase {
  const char* name;
  std::string bytes;
  Status status;
  // Compared only when status is ok; the other rows fill it with 0.
  char32_t code;
  std::size_t length;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class Utf8Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, TakesTheFirstCharacter) {
  const DecodeCase& c = GetParam();
  const Utf8Char ch = decodeUtf8(c.bytes);
  EXPECT_EQ(ch.status, c.status);
  EXPECT_EQ(ch.length, c.length);
  if (c.status == Status::ok) {
    EXPECT_EQ(ch.code, c.code);
  }
}

// Length 1 on a bad row means one byte is used up and the rest stays: in latin1BeforeEnter, 0xe9
// opens a three-byte character, \r cannot continue it, and the Enter is left for the next call.
// The bytes e2 95 alone are incomplete, since a third may still come; with x after them they are
// invalid.
INSTANTIATE_TEST_SUITE_P(Utf8, Utf8Decoding,
                         ::testing::Values(DecodeCase{"ascii", "A\r", Status::ok, U'A', 1},
                                           DecodeCase{"twoBytes", "\xc3\xa9x", Status::ok, U'\u00e9', 2},
                                           DecodeCase{"threeBytes", "\xe2\x95\x90", Status::ok, U'\u2550', 3},
                                           DecodeCase{"fourBytes", "\xf0\x9f\x98\x80", Status::ok, U'\U0001F600', 4},
                                           DecodeCase{"loneContinuation", "\x80", Status::invalid, 0, 1},
                                           DecodeCase{"latin1BeforeEnter", "\xe9\r", Status::invalid, 0, 1},
                                           DecodeCase{"overlong", "\xc0\xaf", Status::invalid, 0, 1},
                                           DecodeCase{"overlongThreeBytes", "\xe0\x80\xaf", Status::invalid, 0, 1},
                                           DecodeCase{"surrogate", "\xed\xa0\x80", Status::invalid, 0, 1},
                                           DecodeCase{"pastTheLastCode", "\xf4\x90\x80\x80", Status::invalid, 0, 1},
                                           DecodeCase{"brokenLate", "\xe2\x95x", Status::invalid, 0, 1},
                                           DecodeCase{"cutShort", "\xe2\x95", Status::incomplete, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, EncodesWhatItDecodes) {
  // One code point for each encoded length, from one byte to four.
  for (const char32_t code : {U'~', U'\u00e9', U'\u2550', U'\U0001F600'}) {
    std::string bytes;
    appendUtf8(bytes, code);
    const Utf8Char ch = decodeUtf8(bytes);
    EXPECT_EQ(ch.status, Status::ok);
    EXPECT_EQ(ch.code, code);
    EXPECT_EQ(ch.length, bytes.size());
  }
}

}  // namespace
}  // namespace quirk
