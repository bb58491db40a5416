/*
 * Checks how DomKeyMap turns browser key events into the key strokes of a PC, and how DomKeyEvent
 * is rebuilt from flag bits. Single events run through a table of cases, each with a new map. Caps
 * Lock needs whole runs of events through one map, because browsers differ in when they report its
 * new state; strokes() plays such a run from a short script and gives back a string to compare.
 */
#include "frontend/web/keymap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/printers.h"

namespace quirk {
namespace {

// `text` is the character the key typed, 0 for keys such as Enter that type none. Caps Lock is set
// to false, which means known to be off; an empty value would mean the browser gave no state.
DomKeyEvent down(std::string key, char32_t text, std::string code) {
  DomKeyEvent event;
  event.key = std::move(key);
  event.text = text;
  event.code = std::move(code);
  event.capsLock = false;
  return event;
}

// The helpers take an event and return the changed copy, so they can be nested inside the table.
// They do not alter the key or its text: a shifted letter must be passed in as 'A' already.
DomKeyEvent shifted(DomKeyEvent event) {
  event.shift = true;
  return event;
}

struct KeyCase {
  const char* what;
  DomKeyEvent event;
  std::vector<KeyPress> want;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

class DomKeys : public ::testing::TestWithParam<KeyCase> {};

// Each case has its own map, so no Caps Lock state reaches it from another.
TEST_P(DomKeys, GiveThePcsKeyStrokes) {
  DomKeyMap keys;
  EXPECT_EQ(keys.translate(GetParam().event), GetParam().want) << GetParam().what;
}

DomKeyEvent hostCapsOn(DomKeyEvent event) {
  event.capsLock = true;
  return event;
}

// The AltGr cases set Control and Alt as well, as browsers on Windows do. They show that altGraph
// wins over the two: '@' still comes through, though Ctrl or Alt with a letter gives nothing here.
DomKeyEvent with(DomKeyEvent event, bool control, bool alt, bool altGraph) {
  event.control = control;
  event.alt = alt;
  event.altGraph = altGraph;
  return event;
}

DomKeyEvent released(DomKeyEvent event) {
  event.down = false;
  return event;
}

const KeyPress kNone[] = {};

// An empty list means that the event must give no stroke. The Cyrillic letter expects 'a', which
// only its key position, KeyA, can supply. The keypad's 8 goes the other way: both cases have the
// code Numpad8, and the key's name and text decide between an arrow and a digit. 0x82 is the
// accented e in code page 437.
INSTANTIATE_TEST_SUITE_P(
    WebKeyMap, DomKeys,
    ::testing::Values(
        KeyCase{"letter", down("a", 'a', "KeyA"), {KeyPress::character('a')}},
        KeyCase{"shifted letter", shifted(down("A", 'A', "KeyA")), {KeyPress::character('A')}},
        KeyCase{"the host's Caps Lock is not the machine's",
                hostCapsOn(down("A", 'A', "KeyA")),
                {KeyPress::character('a')}},
        KeyCase{"letter of a layout without Latin ones", down("\u0444", U'\u0444', "KeyA"), {KeyPress::character('a')}},
        KeyCase{"Ctrl with a letter", with(down("c", 'c', "KeyC"), true, false, false), {}},
        KeyCase{"Alt with a letter", with(down("f", 'f', "KeyF"), false, true, false), {}},
        KeyCase{"AltGr punctuation", with(down("@", '@', "KeyQ"), true, true, true), {KeyPress::character('@')}},
        KeyCase{"digit", down("1", '1', "Digit1"), {KeyPress::character('1')}},
        KeyCase{"shifted punctuation", shifted(down("!", '!', "Digit1")), {KeyPress::character('!')}},
        KeyCase{"space", down(" ", ' ', "Space"), {KeyPress::character(' ')}},
        KeyCase{"accented letter in code page 437",
                down("\u00e9", U'\u00e9', "Digit2"),
                {KeyPress::character(static_cast<char>(0x82))}},
        KeyCase{"AltGr character the PC lacks", with(down("\u20ac", U'\u20ac', "KeyE"), true, true, true), {}},
        KeyCase{"Enter", down("Enter", 0, "Enter"), {KeyPress::character(13)}},
        KeyCase{"keypad Enter", down("Enter", 0, "NumpadEnter"), {KeyPress::character(13)}},
        KeyCase{"Esc", down("Escape", 0, "Escape"), {KeyPress::character(27)}},
        KeyCase{"Tab", down("Tab", 0, "Tab"), {KeyPress::character(9)}},
        KeyCase{"Backspace", down("Backspace", 0, "Backspace"), {KeyPress::character(8)}},
        KeyCase{"up", down("ArrowUp", 0, "ArrowUp"), {KeyPress::extended(scan::kUp)}},
        KeyCase{"keypad 8 without Num Lock", down("ArrowUp", 0, "Numpad8"), {KeyPress::extended(scan::kUp)}},
        KeyCase{"keypad 8 with Num Lock", down("8", '8', "Numpad8"), {KeyPress::character('8')}},
        KeyCase{"Home", down("Home", 0, "Home"), {KeyPress::extended(scan::kHome)}},
        KeyCase{"End", down("End", 0, "End"), {KeyPress::extended(scan::kEnd)}},
        KeyCase{"PgDn", down("PageDown", 0, "PageDown"), {KeyPress::extended(scan::kPgDn)}},
        KeyCase{"F1", down("F1", 0, "F1"), {KeyPress::extended(scan::kF1)}},
        KeyCase{"F10", down("F10", 0, "F10"), {KeyPress::extended(scan::kF1 + 9)}},
        KeyCase{"F12", down("F12", 0, "F12"), {}}, KeyCase{"dead key", down("Dead", 0, "BracketLeft"), {}},
        KeyCase{"Shift alone", down("Shift", 0, "ShiftLeft"), {}},
        KeyCase{"a letter's keyup", released(down("a", 'a', "KeyA")), {}}));

// The bits page.js sends, one at a time.
TEST(WebKeyMap, FlagsFromThePageReadBack) {
  using F = DomKeyEvent;
  // With no bits set even `down` is false, and Caps Lock is empty, not off: there is a bit of its
  // own for whether the state is known.
  const DomKeyEvent none = DomKeyEvent::fromFlags(0, "Enter", 0, "NumpadEnter");
  EXPECT_FALSE(none.down || none.repeat || none.shift || none.control || none.alt || none.meta || none.altGraph);
  EXPECT_EQ(none.capsLock, std::nullopt);
  EXPECT_EQ(none.key, "Enter");
  EXPECT_EQ(none.code, "NumpadEnter");
  EXPECT_TRUE(DomKeyEvent::fromFlags(F::kDown, "", 0, "").down);
  EXPECT_TRUE(DomKeyEvent::fromFlags(F::kRepeat, "", 0, "").repeat);
  EXPECT_TRUE(DomKeyEvent::fromFlags(F::kShift, "", 0, "").shift);
  EXPECT_TRUE(DomKeyEvent::fromFlags(F::kControl, "", 0, "").control);
  EXPECT_TRUE(DomKeyEvent::fromFlags(F::kAlt, "", 0, "").alt);
  EXPECT_TRUE(DomKeyEvent::fromFlags(F::kMeta, "", 0, "").meta);
  EXPECT_TRUE(DomKeyEvent::fromFlags(F::kAltGraph, "", 0, "").altGraph);
  // The known bit alone means off; together with the on bit it means on.
  EXPECT_EQ(DomKeyEvent::fromFlags(F::kCapsKnown, "", 0, "").capsLock, false);
  EXPECT_EQ(DomKeyEvent::fromFlags(F::kCapsKnown | F::kCapsOn, "", 0, "").capsLock, true);
  EXPECT_EQ(DomKeyEvent::fromFlags(0, "\u00e9", U'\u00e9', "Digit2").text, U'\u00e9');
}

// A run of events on the Caps Lock key, one word each: D keydown, R an auto-repeated
// keydown, U keyup, L a letter key; then the state getModifierState gave: 1 on, 0 off,
// ? none. The strokes come out as one character an event: S a stroke, . none.
std::string strokes(const std::string& events) {
  // One map serves the whole run, since the meaning of an event depends on the states seen before
  // it.
  DomKeyMap keys;
  std::istringstream words(events);
  std::string word;
  std::string out;
  while (words >> word) {
    DomKeyEvent event = word[0] == 'L' ? down("a", 'a', "KeyA") : down("CapsLock", 0, "CapsLock");
    event.down = word[0] != 'U';
    event.repeat = word[0] == 'R';
    // down() has set Caps Lock to false, so it is emptied first; otherwise '?' would pass for a
    // known off.
    event.capsLock.reset();
    if (word[1] != '?') event.capsLock = word[1] == '1';
    const std::vector<KeyPress> presses = keys.translate(event);
    // Only a Caps Lock stroke counts as S. A letter gives a stroke too but shows as a dot; it is
    // in the run for the state it carries.
    const bool stroke = !presses.empty() && presses.front() == KeyPress::capsLock();
    out += stroke ? 'S' : '.';
  }
  return out;
}

struct CapsCase {
  const char* browser;
  const char* events;
  const char* want;
};

void PrintTo(const CapsCase& c, std::ostream* out) { *out << c.browser; }

class CapsLockPresses : public ::testing::TestWithParam<CapsCase> {};

TEST_P(CapsLockPresses, AreOneStrokeEach) {
  EXPECT_EQ(strokes(GetParam().events), GetParam().want) << GetParam().browser;
}

// In "D1 L1 U0" macOS sends no keyup for locking and no keydown for unlocking, so both the D and
// the U must give a stroke. In "L0 L1 D0 U0" the second letter shows that the state changed
// elsewhere, which is no stroke; the keydown then brings it from 1 to 0 and is one, and the keyup
// brings nothing new. With no state, or one that never moves, the stroke is expected at keyup.
INSTANTIATE_TEST_SUITE_P(WebKeyMap, CapsLockPresses,
                         ::testing::Values(CapsCase{"new state at keydown", "D1 U1 D0 U0", "S.S."},
                                           CapsCase{"new state only at keyup", "D0 U1 D1 U0", ".S.S"},
                                           CapsCase{"macOS: keydown to lock, keyup to unlock", "D1 L1 U0", "S.S"},
                                           CapsCase{"macOS, twice in a row", "D1 U0", "SS"},
                                           CapsCase{"no state at all", "D? U? D? U?", ".S.S"},
                                           CapsCase{"a state that never moves (synthetic events)", "D0 U0 D0 U0",
                                                    ".S.S"},
                                           CapsCase{"held down", "D1 R1 R1 U1", "S..."},
                                           CapsCase{"switched while the page had no keyboard", "L0 L1 D0 U0", "..S."}));

}  // namespace
}  // namespace quirk
