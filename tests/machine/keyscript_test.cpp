// Every name a key script knows, and the code the program then reads: the PC's own
// scan codes written out here, so that neither table can drift from the keyboard.
#include "machine/keyscript.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "machine/bios.h"
#include "machine/keyboard.h"
#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

struct BraceName {
  const char* name;
  std::string code;  // what readKey gives for it; "" for Caps Lock, which switches the bit instead
};

void PrintTo(const BraceName& c, std::ostream* out) { *out << "{" << c.name << "}"; }

// The braces build a string of two characters, so the leading NUL is kept as data.
std::string scanCode(int code) { return std::string{'\0', static_cast<char>(code)}; }

class BraceNames : public ::testing::TestWithParam<BraceName> {};

TEST_P(BraceNames, TypeTheirKeyInAnyCase) {
  const BraceName& c = GetParam();
  std::string upper = c.name;
  // std::toupper is undefined for negative values, hence the step through unsigned char.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const std::string& name : {std::string(c.name), upper}) {
    const KeyScript script = KeyScript::parse("{" + name + "}");
    ASSERT_EQ(script.keys.size(), 1u) << name;
    // A new BIOS area for each spelling: with a shared one the second {CapsLock} would switch the
    // bit off again and fail the check below.
    BiosData bios(Adapter::ega);
    Keyboard keyboard(bios);
    keyboard.press(script.keys[0].key);
    EXPECT_EQ(keyboard.take(), c.code) << name;
    // Caps Lock is the one name with an empty code, so the bit must be on for it and off for the
    // others.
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

// Everything a reader gives, in order, and the pause after the last key.
struct Read {
  std::vector<ScriptedKey> keys;
  double trailingPauseTicks = 0;
  std::optional<std::string> failure;
};

// Peeks, copies the key and then steps on, until peek gives null. The trailing pause and the
// failure are fetched after that, since a file's later part may not have been read before.
Read readAll(KeyScriptReader& reader) {
  Read read;
  for (const ScriptedKey* key = reader.peek(); key != nullptr; key = reader.peek()) {
    read.keys.push_back(*key);
    reader.next();
  }
  read.trailingPauseTicks = reader.trailingPauseTicks();
  read.failure = reader.failure();
  return read;
}

void expectSameKeys(const Read& got, const KeyScript& want, const std::string& name) {
  // An assertion here leaves just this helper, and it keeps the loop below from indexing past the
  // shorter list.
  ASSERT_EQ(got.keys.size(), want.keys.size()) << name;
  for (std::size_t i = 0; i < want.keys.size(); ++i) {
    EXPECT_EQ(got.keys[i].key, want.keys[i].key) << name << " key " << i;
    EXPECT_EQ(got.keys[i].pauseTicks, want.keys[i].pauseTicks) << name << " key " << i;
    EXPECT_EQ(got.keys[i].early, want.keys[i].early) << name << " key " << i;
  }
  EXPECT_EQ(got.trailingPauseTicks, want.trailingPauseTicks) << name;
  EXPECT_FALSE(got.failure) << name << ": " << got.failure.value_or("");
}

// A script as file contents, beside the one-line script that must type the same keys.
struct FileCase {
  const char* name;
  std::string file;
  std::string same;  // the script given whole that types the same
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class ScriptFiles : public ::testing::TestWithParam<FileCase> {};

// A file types what the same script given whole types, its line breaks left out, however
// its pieces fall on the reads.
TEST_P(ScriptFiles, TypeWhatTheScriptTypes) {
  const FileCase& c = GetParam();
  test::TempDisk folder;
  folder.write("run.keys", c.file);
  const KeyScript script = KeyScript::fromFile(folder.path() / "run.keys");
  // A script from a file holds no keys itself; the reader fetches them from the file, so the
  // folder has to last as long as the reading.
  EXPECT_TRUE(script.keys.empty()) << "nothing kept";
  KeyScriptReader fromFile(script);
  expectSameKeys(readAll(fromFile), KeyScript::parse(c.same), c.name);
  // The same keys must also come out when the reader walks a parsed list instead of a file.
  const KeyScript whole = KeyScript::parse(c.same);
  KeyScriptReader fromList(whole);
  expectSameKeys(readAll(fromList), whole, std::string(c.name) + " (given whole)");
}

const std::string kRead(64 * 1024, 'x');  // one read of the file's

// The long cases place a token at the end of the first 65536 bytes. With substr(3) there are 65533
// letters, so "{Do" ends one read and "wn}" starts the next; substr(1) splits "{{" in the middle;
// substr(9) makes the nine characters of "{pause 2}" end exactly with the read.
INSTANTIATE_TEST_SUITE_P(
    KeyScript, ScriptFiles,
    ::testing::Values(
        FileCase{"one_line", "xx{Down}{pause 5}{Enter}", "xx{Down}{pause 5}{Enter}"},
        FileCase{"lines_and_a_trailing_pause", "xx\n{Down}\r\n{Down}\n{pause 3}\n", "xx{Down}{Down}{pause 3}"},
        FileCase{"early_and_braces", "{early}a{{b\n{{", "{early}a{{b{{"}, FileCase{"empty", "", ""},
        FileCase{"only_line_breaks", "\n\r\n\n", ""},
        FileCase{"a_key_across_two_reads", kRead.substr(3) + "{Down}y", kRead.substr(3) + "{Down}y"},
        FileCase{"a_brace_pair_across_two_reads", kRead.substr(1) + "{{z", kRead.substr(1) + "{{z"},
        FileCase{"a_pause_ending_the_read", kRead.substr(9) + "{pause 2}" + "q", kRead.substr(9) + "{pause 2}q"},
        FileCase{"a_line_break_after_a_whole_read", kRead + "\n\ny", kRead + "y"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyScript, AFileIsCheckedWholeBeforeAnythingIsTyped) {
  test::TempDisk folder;
  struct Bad {
    std::string file;
    std::string message;
  };
  const Bad cases[] = {
      {"xx\n{Down}\n{Dwon}\n", "unknown key in key script: {dwon} at line 3"},
      {kRead + "\n}", "unmatched '}' in key script at line 2"},
      {"ab{Enter", "unclosed '{' in key script at line 1"},
      {"a\n\nb{pause 2x}", "bad pause in key script: {pause 2x} at line 3"},
      {"{pause\n2}", "unknown key in key script: {pause\n2} at line 1"},
  };
  for (const Bad& bad : cases) {
    folder.write("bad.keys", bad.file);
    try {
      KeyScript::fromFile(folder.path() / "bad.keys");
      // ADD_FAILURE notes the miss and lets the loop go on to the other cases, where FAIL would
      // end the test.
      ADD_FAILURE() << bad.message;
    } catch (const KeyScriptError& error) {
      EXPECT_EQ(error.what(), bad.message);
    }
  }
  EXPECT_THROW(KeyScript::fromFile(folder.path() / "missing.keys"), KeyScriptError);
  // A folder can exist and even open on some systems, so it is tried apart from the missing file.
  EXPECT_THROW(KeyScript::fromFile(folder.path()), KeyScriptError) << "a folder is no script";
}

// A file that no longer reads as a script while it is typed ends the script there.
TEST(KeyScript, AFileSpoiltWhileTypedEndsThere) {
  test::TempDisk folder;
  folder.write("run.keys", kRead + "abc");
  const KeyScript script = KeyScript::fromFile(folder.path() / "run.keys");
  KeyScriptReader reader(script);
  ASSERT_NE(reader.peek(), nullptr);  // the first read is in
  {
    // Opening for both reading and writing keeps the contents; for writing alone it would empty
    // the file. The block closes the stream, so the new bytes are written out before the reader
    // goes on.
    std::fstream file(folder.path() / "run.keys", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(kRead.size()));
    // Three bytes replace three, so the length stays the same and only the text after the first
    // read changes.
    file.write("a}c", 3);
  }
  const Read read = readAll(reader);
  // The keys already read, 65536 of them, and the 'a' before the stray brace are still typed; the
  // 'c' after it is not.
  EXPECT_EQ(read.keys.size(), kRead.size() + 1);
  // Asserted, because the next line reads the value and an empty optional must not be
  // dereferenced.
  ASSERT_TRUE(read.failure);
  EXPECT_EQ(*read.failure, "unmatched '}' in key script at line 1");
}

}  // namespace
}  // namespace quirk
