/*
 * Checks how key presses become the characters a program reads, and how a key script's text
 * becomes key presses. The keyboard works on the BiosData it is built with: it takes the Caps Lock
 * state from the flags byte there and writes changes back, so tests set and inspect that byte
 * directly. Keys go in through press and come out through take, which gives an empty string when
 * nothing is waiting.
 */
#include "machine/keyboard.h"

#include <gtest/gtest.h>

#include <ostream>

#include "machine/bios.h"
#include "machine/keyscript.h"
#include "tests/support/printers.h"

namespace quirk {
namespace {

struct LetterCase {
  char typed;
  bool capsOn;
  char want;
};

void PrintTo(const LetterCase& c, std::ostream* out) {
  *out << "'" << c.typed << "' with Caps Lock " << (c.capsOn ? "on" : "off");
}

class LetterKeys : public ::testing::TestWithParam<LetterCase> {};

// The typed letter's case stands for Shift: 'R' is a shifted r, so with Caps Lock on it comes out
// as 'r'. Digits and signs keep their character.
TEST_P(LetterKeys, CapsLockBitDecidesAndShiftInverts) {
  const LetterCase& c = GetParam();
  BiosData bios;
  bios.poke(bios::kKeyboardFlags, c.capsOn ? bios::kCapsLockBit : 0);
  Keyboard keyboard(bios);
  keyboard.press(KeyPress::character(c.typed));
  EXPECT_EQ(keyboard.take(), std::string(1, c.want));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, LetterKeys,
                         ::testing::Values(LetterCase{'r', true, 'R'}, LetterCase{'R', true, 'r'},
                                           LetterCase{'r', false, 'r'}, LetterCase{'R', false, 'R'},
                                           LetterCase{'1', true, '1'}, LetterCase{'!', false, '!'}));

TEST(Keyboard, ExtendedKeysAreNulAndScanCode) {
  BiosData bios;
  Keyboard keyboard(bios);
  keyboard.press(KeyPress::extended(scan::kUp));
  // The length is given because a plain C string would end at the NUL. 'H' is 72, the scan code of
  // the up key.
  EXPECT_EQ(keyboard.take(), std::string("\0H", 2));
  EXPECT_EQ(keyboard.take(), "");
}

TEST(Keyboard, BufferHoldsSixteenKeysAndDropsTheRest) {
  BiosData bios;
  Keyboard keyboard(bios);
  for (int i = 0; i < 20; ++i) keyboard.press(KeyPress::character(static_cast<char>('a' + i)));
  // Counts by draining the buffer, which relies on take giving an empty string at the end.
  int count = 0;
  while (!keyboard.take().empty()) ++count;
  EXPECT_EQ(count, 16);
}

TEST(Keyboard, CapsLockKeyTogglesTheBitAndFiresTheTrapOnlyWhenItWasOn) {
  BiosData bios;
  bios.poke(bios::kKeyboardFlags, 0x03);  // other flag bits must survive
  Keyboard keyboard(bios);
  keyboard.armCapsTrap(true);

  keyboard.press(KeyPress::capsLock());  // off -> on: no trap
  // 0x43 is the old 0x03 with the Caps Lock bit, 0x40, added.
  EXPECT_EQ(bios.peek(bios::kKeyboardFlags), 0x43);
  EXPECT_FALSE(keyboard.takeCapsTrap());
  // Caps Lock only switches the flag; it puts no key in the buffer.
  EXPECT_TRUE(keyboard.empty());

  keyboard.press(KeyPress::capsLock());  // on -> off: trap
  EXPECT_EQ(bios.peek(bios::kKeyboardFlags), 0x03);
  EXPECT_TRUE(keyboard.takeCapsTrap());
  // Taking the trap clears it, so one key press is reported once.
  EXPECT_FALSE(keyboard.takeCapsTrap());
}

TEST(KeyScript, ParsesKeysPausesAndEarly) {
  // A pause belongs to the key after it, and one with no key after it becomes the trailing pause.
  // "{{" types a single brace, so the third brace in a row opens {early}, which marks F10.
  const KeyScript script = KeyScript::parse("aR{Enter}{pause 5}{down}{{{early}{F10}{CapsLock}{pause 3}");
  ASSERT_EQ(script.keys.size(), 7u);
  EXPECT_EQ(script.keys[0].key, KeyPress::character('a'));
  EXPECT_EQ(script.keys[1].key, KeyPress::character('R'));
  EXPECT_EQ(script.keys[2].key, KeyPress::character(13));
  EXPECT_EQ(script.keys[3].key, KeyPress::extended(scan::kDown));
  EXPECT_EQ(script.keys[3].pauseTicks, 5);
  EXPECT_EQ(script.keys[4].key, KeyPress::character('{'));
  EXPECT_TRUE(script.keys[5].early);
  EXPECT_EQ(script.keys[5].key, KeyPress::extended(68));
  EXPECT_EQ(script.keys[6].key, KeyPress::capsLock());
  EXPECT_EQ(script.trailingPauseTicks, 3);
}

TEST(KeyScript, RejectsWhatItCannotType) {
  for (const char* bad : {"{Nope}", "{Enter", "}", "{pause x}", "{pause -2}"}) {
    EXPECT_THROW(KeyScript::parse(bad), KeyScriptError) << bad;
  }
}

}  // namespace
}  // namespace quirk
