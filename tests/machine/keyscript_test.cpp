// Every name a key script knows, and the code the program then reads: the PC's own
// scan codes written out here, so that neither table can drift from the keyboard.
#include "machine/keyscript.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "machine/bios.h"
#include "machine/keyboard.h"

namespace quirk {
namespace {

struct BraceName {
  const char* name;
  std::string code;  // what readKey gives for it; "" for Caps Lock, which switches the bit instead
};

void PrintTo(const BraceName& c, std::ostream* out) { *out << "{" << c.name << "}"; }

std::string scanCode(int code) { return std::string{'\0', static_cast<char>(code)}; }

class BraceNames : public ::testing::TestWithParam<BraceName> {};

TEST_P(BraceNames, TypeTheirKeyInAnyCase) {
  const BraceName& c = GetParam();
  std::string upper = c.name;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const std::string& name : {std::string(c.name), upper}) {
    const KeyScript script = KeyScript::parse("{" + name + "}");
    ASSERT_EQ(script.keys.size(), 1u) << name;
    BiosData bios(Adapter::ega);
    Keyboard keyboard(bios);
    keyboard.press(script.keys[0].key);
    EXPECT_EQ(keyboard.take(), c.code) << name;
    EXPECT_EQ(bios.capsLock(), c.code.empty()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    KeyScript, BraceNames,
    ::testing::Values(BraceName{"Enter", "\r"}, BraceName{"Esc", "\x1b"}, BraceName{"Tab", "\t"},
                      BraceName{"Backspace", "\b"}, BraceName{"Space", " "}, BraceName{"Up", scanCode(72)},
                      BraceName{"Down", scanCode(80)}, BraceName{"Left", scanCode(75)},
                      BraceName{"Right", scanCode(77)}, BraceName{"Home", scanCode(71)}, BraceName{"End", scanCode(79)},
                      BraceName{"PgUp", scanCode(73)}, BraceName{"PgDn", scanCode(81)}, BraceName{"F1", scanCode(59)},
                      BraceName{"F2", scanCode(60)}, BraceName{"F3", scanCode(61)}, BraceName{"F4", scanCode(62)},
                      BraceName{"F5", scanCode(63)}, BraceName{"F6", scanCode(64)}, BraceName{"F7", scanCode(65)},
                      BraceName{"F8", scanCode(66)}, BraceName{"F9", scanCode(67)}, BraceName{"F10", scanCode(68)},
                      BraceName{"CapsLock", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirk
