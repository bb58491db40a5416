/*
 * Checks how bytes from a terminal become PC keys, where extended keys carry scan codes and the
 * others a cp437 character. A table of byte strings runs through decodeAll(), which feeds a whole
 * string at one instant and then lets the escape wait pass. The tests after it drive a KeyDecoder
 * by hand, splitting input over several feed() calls and ending waits with expire(). Times are
 * counted from a default-built time_point rather than read from a clock, so results do not depend
 * on the machine's speed. Keys are appended to the caller's vector, which therefore gathers the
 * output of all calls in a test.
 */
#include "frontend/terminal/keydecoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/printers.h"

namespace quirk {

namespace {

using Clock = KeyDecoder::Clock;
using std::chrono::milliseconds;

// The codes are PC scan codes: 72 is cursor up, 80 down, 75 left and 77 right.
KeyPress ext(std::uint8_t code) { return KeyPress::extended(code); }
KeyPress chr(char c) { return KeyPress::character(c); }

// Feeds everything at one instant, then lets the escape wait run out.
std::vector<KeyPress> decodeAll(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  const Clock::time_point start{};
  decoder.feed(bytes, start, keys);
  // A lone Esc or an unfinished sequence is held until its wait is over, so without this call such
  // cases would yield no key. 100 ms is well past the wait, which a timing test holds to 30 ms at
  // most.
  decoder.expire(start + milliseconds(100), keys);
  return keys;
}

struct SequenceCase {
  const char* name;
  std::string bytes;
  std::vector<KeyPress> keys;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class KeySequences : public ::testing::TestWithParam<SequenceCase> {};

// Whole vectors are compared, so a stray key from a swallowed reply fails as surely as a missing
// one.
TEST_P(KeySequences, DecodeToPcKeys) { EXPECT_EQ(decodeAll(GetParam().bytes), GetParam().keys) << GetParam().name; }

// Many cases end in a plain letter such as q, z or k: it shows that the decoder found exactly
// where the swallowed bytes ended. In ESC [ 1 ; 5 A the modifier is dropped and 72 remains. A
// single byte E9 before Enter is taken as Latin-1 and becomes 130, while C3 in the same place
// gives no key. The stray byte 80 and its letter are separate literals because a hex escape would
// otherwise take in the a as another digit.
INSTANTIATE_TEST_SUITE_P(Terminals, KeySequences,
                         ::testing::
                             Values(SequenceCase{"csi arrows",
                                                 "\x1b[A\x1b[B\x1b[D\x1b[C",
                                                 {ext(72), ext(80), ext(75), ext(77)}},
                                    SequenceCase{"ss3 arrows (application mode)",
                                                 "\x1bOA\x1bOB\x1bOD\x1bOC",
                                                 {ext(72), ext(80), ext(75), ext(77)}},
                                    SequenceCase{"modified arrow", "\x1b[1;5A", {ext(72)}},
                                    SequenceCase{"home end csi", "\x1b[H\x1b[F", {ext(71), ext(79)}},
                                    SequenceCase{"home end ss3", "\x1bOH\x1bOF", {ext(71), ext(79)}},
                                    SequenceCase{"home end vt220", "\x1b[1~\x1b[4~", {ext(71), ext(79)}},
                                    SequenceCase{"home end rxvt", "\x1b[7~\x1b[8~", {ext(71), ext(79)}},
                                    SequenceCase{"page keys", "\x1b[5~\x1b[6~", {ext(73), ext(81)}},
                                    SequenceCase{
                                        "f1-f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
                                    SequenceCase{"f1-f5 vt220",
                                                 "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
                                                 {ext(59), ext(60), ext(61), ext(62), ext(63)}},
                                    SequenceCase{"f6-f10",
                                                 "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                                                 {ext(64), ext(65), ext(66), ext(67), ext(68)}},
                                    SequenceCase{"linux console f1-f5", "\x1b[[A\x1b[[E", {ext(59), ext(63)}},
                                    SequenceCase{"enter as cr and lf", "\r\n", {chr(13), chr(13)}},
                                    SequenceCase{"keypad enter", "\x1bOM", {chr(13)}},
                                    SequenceCase{"tab", "\t", {chr(9)}},
                                    SequenceCase{"backspace as bs and del", std::string("\x08\x7f"), {chr(8), chr(8)}},
                                    SequenceCase{
                                        "printable ascii", "aZ 9~", {chr('a'), chr('Z'), chr(' '), chr('9'), chr('~')}},
                                    SequenceCase{"lone esc", "\x1b", {chr(27)}},
                                    SequenceCase{"esc esc", "\x1b\x1b", {chr(27), chr(27)}},
                                    SequenceCase{"esc then arrow", "\x1b\x1b[A", {chr(27), ext(72)}},
                                    SequenceCase{"alt+key is esc then the key", "\x1bx", {chr(27), chr('x')}},
                                    SequenceCase{"device attributes reply is no key", "\x1b[?62;4;22cq", {chr('q')}},
                                    SequenceCase{"kitty reply is no key", "\x1b_Gi=1;OK\x1b\\z", {chr('z')}},
                                    SequenceCase{"unknown csi swallowed", "\x1b[200~\x1b[3~\x1b[Zk", {chr('k')}},
                                    SequenceCase{
                                        "utf-8 letter with a cp437 code", "\xc3\xa9", {chr(static_cast<char>(130))}},
                                    SequenceCase{"utf-8 without a cp437 code dropped", "\xe2\x82\xac", {}},
                                    SequenceCase{"huge number in a tilde key", "\x1b[99999999999~k", {chr('k')}},
                                    SequenceCase{
                                        "huge number before a letter", "\x1b[99999999999;99999999999A", {ext(72)}},
                                    SequenceCase{
                                        "latin-1 byte before enter", "\xe9\r", {chr(static_cast<char>(130)), chr(13)}},
                                    SequenceCase{"utf-8 lead before enter", "\xc3\r", {chr(13)}},
                                    SequenceCase{"stray continuation byte",
                                                 "\x80"
                                                 "a",
                                                 {chr('a')}},
                                    SequenceCase{"overlong sequence is no key", "\x1b[" + std::string(70, '1') + "A",
                                                 [] {
                                                   // The decoder gives up on a sequence this long and
                                                   // passes its bytes on as typed: Esc, the bracket, 70
                                                   // ones and the A, 73 keys in all.
                                                   std::vector<KeyPress> keys = {chr(27), chr('[')};
                                                   keys.insert(keys.end(), 70, chr('1'));
                                                   keys.push_back(chr('A'));
                                                   return keys;
                                                 }()},
                                    SequenceCase{"long terminal report",
                                                 "\x1bP" + std::string(10000, 'x') + "\x1b\\z",
                                                 {chr('z')}},
                                    SequenceCase{"long report ended by bel",
                                                 "\x1b]" + std::string(5000, 'x') + "\x07z",
                                                 {chr('z')}}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "f1-f4
                           // ss3" becomes f1_f4_ss3. Two names that differ in punctuation alone
                           // would collide.
                           std::string name = info.param.name;
                           for (char& c : name) {
                             // The cast matters because isalnum() is undefined for negative
                             // values, which a plain char may hold.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(KeyDecoderTiming, LoneEscWaitsForItsShortWaitOnly) {
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  const Clock::time_point start{};
  decoder.feed("\x1b", start, keys);
  EXPECT_TRUE(keys.empty());
  // An assertion rather than an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(decoder.pendingUntil().has_value());
  EXPECT_EQ(*decoder.pendingUntil(), start + KeyDecoder::kEscapeWait);
  // Other tests lean on this ceiling: they take 30, 40 or 100 ms as a time by which the wait has
  // surely run out.
  EXPECT_LE(KeyDecoder::kEscapeWait, milliseconds(30));

  // The limit is inclusive: one millisecond early the Esc is still held, at exactly kEscapeWait it
  // comes out.
  decoder.expire(start + KeyDecoder::kEscapeWait - milliseconds(1), keys);
  EXPECT_TRUE(keys.empty());
  decoder.expire(start + KeyDecoder::kEscapeWait, keys);
  EXPECT_EQ(keys, std::vector<KeyPress>{chr(27)});
  // With nothing held there is no time left to wake up for, so a caller may sleep until its own
  // deadline.
  EXPECT_FALSE(decoder.pendingUntil().has_value());
}

TEST(KeyDecoderTiming, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  const Clock::time_point start{};
  // The four bytes of Page Down come 2 ms apart, as reads may deliver them. Nothing may come out
  // before the final ~, or the key would fall apart into Esc, [ and 6.
  decoder.feed("\x1b", start, keys);
  decoder.feed("[", start + milliseconds(2), keys);
  decoder.feed("6", start + milliseconds(4), keys);
  EXPECT_TRUE(keys.empty());
  decoder.feed("~", start + milliseconds(6), keys);
  EXPECT_EQ(keys, std::vector<KeyPress>{ext(81)});
}

TEST(KeyDecoderTiming, BytesAfterTheWaitAreTypedKeys) {
  // Esc pressed, then '[' and 'A' typed by hand: not a cursor key.
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  const Clock::time_point start{};
  decoder.feed("\x1b", start, keys);
  // No expire() comes between, so feed() itself must see that the Esc from time 0 has run out and
  // release it before it looks at the new bytes. Joined to them it would be cursor up, 72.
  decoder.feed("[A", start + milliseconds(40), keys);
  EXPECT_EQ(keys, (std::vector<KeyPress>{chr(27), chr('['), chr('A')}));
}

TEST(KeyDecoderInput, ALongReportInPiecesIsDroppedAsItComes) {
  // Two megabytes of a string that a paste or a terminal sends in reads of 4 kB.
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  const Clock::time_point start{};
  decoder.feed("a\x1b_", start, keys);
  const std::string piece(4096, 'x');
  for (int i = 0; i < 512; ++i) decoder.feed(piece, start, keys);
  // The terminator is split as well: the Esc must be remembered across calls for the backslash to
  // close the string, after which b is a key again.
  decoder.feed("\x1b", start, keys);
  decoder.feed("\\b", start, keys);
  EXPECT_EQ(keys, (std::vector<KeyPress>{chr('a'), chr('b')}));
  // One that never ends is over when the terminal goes quiet; typing goes on.
  decoder.feed("\x1bP" + piece + piece, start, keys);
  // No terminator ever comes here. The quiet time alone ends the string, without keys for its 8192
  // bytes, and c is then read as typed.
  decoder.expire(start + KeyDecoder::kEscapeWait, keys);
  decoder.feed("c", start + KeyDecoder::kEscapeWait, keys);
  EXPECT_EQ(keys, (std::vector<KeyPress>{chr('a'), chr('b'), chr('c')}));
}

TEST(KeyDecoderInput, SplitUtf8IsOneCharacter) {
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  const Clock::time_point start{};
  // C3 is the first of two bytes and is held; with A9 it makes é, which is 130 in cp437.
  decoder.feed("\xc3", start, keys);
  EXPECT_TRUE(keys.empty());
  decoder.feed("\xa9", start + milliseconds(2), keys);
  EXPECT_EQ(keys, std::vector<KeyPress>{chr(static_cast<char>(130))});
}

TEST(KeyDecoderInput, DeviceAttributesAreKeptForTheFrontEnd) {
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  const Clock::time_point start{};
  // The reply stands between typed keys. It must not show up among them nor disturb their order.
  decoder.feed("a\x1b[?62;4;22c", start, keys);
  decoder.feed("\x1b[Ab", start, keys);
  EXPECT_EQ(keys, (std::vector<KeyPress>{chr('a'), ext(72), chr('b')}));
  // The reply is kept whole, introducer included, and taking it empties the store, so the front
  // end acts on one reply once.
  EXPECT_EQ(decoder.takeDeviceAttributes(), std::optional<std::string>("\x1b[?62;4;22c"));
  EXPECT_EQ(decoder.takeDeviceAttributes(), std::nullopt);
}

TEST(KeyDecoderTiming, UnfinishedSequenceGivesEscAndTheRest) {
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  const Clock::time_point start{};
  decoder.feed("\x1bO", start, keys);
  EXPECT_TRUE(keys.empty());
  // ESC O could still have become F1 or a cursor key. When the wait runs out it is given as the
  // two keys typed.
  decoder.expire(start + milliseconds(30), keys);
  EXPECT_EQ(keys, (std::vector<KeyPress>{chr(27), chr('O')}));
}

}  // namespace
}  // namespace quirk
