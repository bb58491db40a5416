/*
 * Checks how command-line arguments and the text of a settings file become one Options value, and
 * how bad input becomes an OptionError. Good input is handed to parseOptions and the fields of the
 * result are compared; bad input must throw, and its message is compared to the letter. Settings
 * text goes through a small helper that supplies a fixed file path and home folder, so expected
 * paths and messages do not depend on the machine. The last tests turn to the option table itself,
 * from which the help is made, and to how a long value is quoted in a message. A reworded message
 * or a new default therefore has to be changed here too.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <sstream>
#include <string_view>

#include "app/optiontable.h"
#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

// Mixes the two ways of giving a value, --display=headless in one argument and --disk /tmp in two,
// so both ways of reading are exercised in one call.
TEST(Options, ReadsEveryOption) {
  const Options o = parseOptions({"--disk",
                                  "/tmp",
                                  "--display=headless",
                                  "--adapter",
                                  "hercules",
                                  "--bios",
                                  "87h=0",
                                  "--bios",
                                  "10=33",
                                  "--clock",
                                  "23:59:50",
                                  "--keys",
                                  "x{Enter}",
                                  "--exit",
                                  "--screen-dump",
                                  "d.txt",
                                  "--screenshot",
                                  "s.png",
                                  "--trace",
                                  "t.txt",
                                  "--audio-file",
                                  "a.wav",
                                  "--mute",
                                  "--double-width",
                                  "off",
                                  "--terminal-graphics",
                                  "symbols",
                                  "--scale",
                                  "3",
                                  "--fullscreen",
                                  "setup"});
  EXPECT_EQ(o.machine.disk, "/tmp");
  EXPECT_EQ(o.display, Display::headless);
  EXPECT_EQ(o.machine.adapter, Adapter::hercules);
  // The offset is hexadecimal with or without its h, while the value is decimal: 87h=0 gives
  // {0x87, 0} and 10=33 gives {0x10, 33}. A repeated --bios adds a pair, in the order given,
  // instead of replacing the earlier one.
  EXPECT_EQ(o.machine.biosBytes, (std::vector<std::pair<int, int>>{{0x87, 0}, {0x10, 33}}));
  // The clock is held as seconds since midnight, here 82800 + 3540 + 50 = 86390.
  EXPECT_EQ(o.machine.clockSeconds, 23 * 3600.0 + 59 * 60 + 50);
  ASSERT_TRUE(o.machine.keys);
  // A braced name counts as one key, so x{Enter} is two keys and not eight.
  EXPECT_EQ(o.machine.keys->keys.size(), 2u);
  EXPECT_TRUE(o.exitWhenDone);
  EXPECT_EQ(o.screenDumpPath, "d.txt");
  EXPECT_EQ(o.screenshotPath, "s.png");
  EXPECT_EQ(o.machine.tracePath, "t.txt");
  EXPECT_EQ(o.audioPath, "a.wav");
  EXPECT_TRUE(o.machine.mute);
  // --mute shows in two places: the machine's mute flag, and sound, which becomes a definite off
  // instead of staying unset.
  EXPECT_EQ(o.sound, false);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.fullscreen, true);
  EXPECT_EQ(o.doubleWidth, false);
  EXPECT_EQ(o.terminalGraphics, TerminalGraphics::symbols);
  // The command is accepted in lower case and kept as typed; it is not turned into SETUP.
  EXPECT_EQ(o.command, "setup");
}

// One refused command line and the whole text of the error it must give.
struct BadCase {
  std::vector<std::string> args;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase.
// Without it a failing case would be shown as raw bytes and not as its arguments.
void PrintTo(const BadCase& c, std::ostream* out) {
  for (const std::string& arg : c.args) *out << arg << ' ';
}

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, NameTheOptionInOneLine) {
  try {
    parseOptions(GetParam().args);
    // Reached only if parseOptions returned. FAIL records the failure and leaves the test body; an
    // exception of another type than OptionError is not caught here and fails the test as well.
    FAIL() << "accepted";
  } catch (const OptionError& error) {
    // Made a std::string so that the texts are compared; two const char pointers would be compared
    // by address.
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// Several cases sit just past a limit: offset 100h follows FFh, and 256 follows 255, the largest
// value a byte holds. The key script's {Bogus} comes back as {bogus}, so the message shows the
// name in lower case and not as typed.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptions,
    ::testing::Values(
        BadCase{{"--frobnicate"}, "unknown option --frobnicate"},
        BadCase{{"--display", "tv"}, "bad value for --display: 'tv' (expected headless|terminal|window)"},
        BadCase{{"--adapter"}, "option --adapter needs a value"},
        BadCase{{"--bios", "87h"}, "bad value for --bios: '87h' (expected OFF=VALUE, e.g. 10h=33)"},
        BadCase{{"--bios", "100h=1"}, "bad value for --bios: '100h=1' (expected OFF=VALUE, e.g. 10h=33)"},
        BadCase{{"--bios", "10h=256"}, "bad value for --bios: '10h=256' (expected OFF=VALUE, e.g. 10h=33)"},
        BadCase{{"--clock", "25:00:00"}, "bad value for --clock: '25:00:00' (expected HH:MM:SS)"},
        BadCase{{"--keys", "{Bogus}"}, "bad value for --keys: unknown key in key script: {bogus}"},
        BadCase{{"--keys-file", "/nonexistent/run.keys"},
                "bad value for --keys-file: '/nonexistent/run.keys' (no such file)"},
        BadCase{{"--keys-file", "/"}, "bad value for --keys-file: '/' (not a regular file)"},
        BadCase{{"--keys", "x", "--keys-file", "/nonexistent"}, "--keys and --keys-file cannot both be given"},
        BadCase{{"--exit=yes"}, "option --exit takes no value"},
        BadCase{{"--scale", "0"}, "bad value for --scale: '0' (expected 1 to 16)"},
        BadCase{{"--sound", "loud"}, "bad value for --sound: 'loud' (expected off|on)"},
        BadCase{{"FORMAT"}, "unknown command 'FORMAT' (expected GO, SETUP or PICKER7)"},
        BadCase{{"GO", "SETUP"}, "only one command may be given, not 'SETUP'"},
        // What was typed shows its line ends and escapes as text.
        BadCase{{"--adapter", "a\r\nb\t\x1b[2J"},
                "bad value for --adapter: 'a\\r\\nb\\t\\x1b[2J' (expected cga|ega|hercules)"},
        BadCase{{"-d\x7f"}, "unknown option -d\\x7f"}));

// sound has three states, unset, on and off, while mute is a plain yes or no. Both options write
// the same pair, so the later one decides: --mute followed by --sound=on ends with sound on and
// mute cleared.
TEST(Options, SoundOnOrOffAndTheLastSays) {
  EXPECT_EQ(parseOptions({}).sound, std::nullopt);
  EXPECT_FALSE(parseOptions({}).machine.mute);
  EXPECT_TRUE(parseOptions({"--sound", "off"}).machine.mute);
  const Options on = parseOptions({"--mute", "--sound=on"});
  EXPECT_EQ(on.sound, true);
  EXPECT_FALSE(on.machine.mute);
}

}  // namespace
}  // namespace quirk

namespace quirk {
namespace {

// The path does two jobs: it opens the error messages, and its folder is the base for relative
// paths in the text. The last field is the home folder that a leading ~ stands for.
SettingsFile settings(const std::string& text) { return SettingsFile{"/h/.config/quirk/quirk.conf", text, "/h"}; }

// For a single value the command line wins, so hercules replaces the file's cga. BIOS bytes are
// collected instead: the file's 87h=0 comes first and the command line's 10h=48 is added after it.
// The text also tries indentation, a missing blank around the equals sign and a CR before the line
// end.
TEST(SettingsFile, GivesDefaultsThatTheCommandLineOverrides) {
  const Options o = parseOptions({"--adapter", "hercules", "--bios", "10h=48"}, settings("# for the big screen\n"
                                                                                         "\n"
                                                                                         "display = headless\n"
                                                                                         "  adapter=cga\r\n"
                                                                                         "fullscreen = on\n"
                                                                                         "exit = off\n"
                                                                                         "scale = 3   # a comment\n"
                                                                                         "sound = off\n"
                                                                                         "bios = 87h=0\n"
                                                                                         "disk = ~/quirk#1\n"));
  EXPECT_EQ(o.display, Display::headless);
  EXPECT_EQ(o.machine.adapter, Adapter::hercules);
  EXPECT_EQ(o.fullscreen, true);
  EXPECT_FALSE(o.exitWhenDone);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.sound, false);
  EXPECT_TRUE(o.machine.mute);
  EXPECT_EQ(o.machine.biosBytes, (std::vector<std::pair<int, int>>{{0x87, 0}, {0x10, 48}}));
  // A # starts a comment only after a blank here: in "3   # a comment" the rest is dropped, but in
  // ~/quirk#1 the # belongs to the folder's name.
  EXPECT_EQ(o.machine.disk, "/h/quirk#1");
  EXPECT_EQ(parseOptions({"--disk", "/d", "--sound", "on"}, settings("disk = /e\nmute = on\n")).machine.disk, "/d");
  // The two settings have different names but share one state, so --sound on must also beat a mute
  // = on from the file.
  EXPECT_EQ(parseOptions({"--sound", "on"}, settings("mute = on\n")).sound, true);
  // Said off is said: it wins over the window's remembered state, where unsaid does not.
  EXPECT_EQ(parseOptions({}, settings("fullscreen = off\n")).fullscreen, false);
  EXPECT_EQ(parseOptions({}).fullscreen, std::nullopt);
}

// Names in the file are written without dashes and in lower case; a name wrong only in its case
// gets a hint. Options such as keys, trace and help are known names but refused in a file, with a
// message that differs from the one for an unknown name.
TEST(SettingsFile, ABadLineIsNamedByFileAndLine) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"display tv", "expected name = value, not 'display tv'"},
      {"= headless", "expected name = value, not '= headless'"},
      {"--display = headless", "expected name = value, not '--display = headless'"},
      {"frobnicate = 1", "unknown setting 'frobnicate'"},
      {"Scale = 4", "unknown setting 'Scale'; names are lower case"},
      {"DISK = /d", "unknown setting 'DISK'; names are lower case"},
      {"disk = \"/d", "a value in double quotes needs its closing quote: 'disk = \"/d'"},
      {"disk = \"/d\" and more", "expected a value in double quotes and nothing after it, not '\"/d\" and more'"},
      {"adapter = vga", "bad value for adapter: 'vga' (expected cga|ega|hercules)"},
      {"fullscreen = yes", "bad value for fullscreen: 'yes' (expected off|on)"},
      {"fullscreen", "expected name = value, not 'fullscreen'"},
      {"scale = 99", "bad value for scale: '99' (expected 1 to 16)"},
      {"disk =", "bad value for disk: '' (expected a folder)"},
      {"keys = xx", "'keys' cannot be set in a settings file"},
      {"keys-file = run.keys", "'keys-file' cannot be set in a settings file"},
      {"help = on", "'help' cannot be set in a settings file"},
      {"version = on", "'version' cannot be set in a settings file"},
      {"screen-dump = d.txt", "'screen-dump' cannot be set in a settings file"},
      {"screenshot = s.png", "'screenshot' cannot be set in a settings file"},
      {"trace = t.txt", "'trace' cannot be set in a settings file"},
      {"audio-file = a.wav", "'audio-file' cannot be set in a settings file"},
  };
  for (const auto& c : cases) {
    try {
      // The comment and the blank line come first and are counted, so the bad line is the third
      // and the message must say :3:. The good line after it must not change which line is named.
      parseOptions({}, settings(std::string("# quirk\n\n") + c.line + "\nadapter = ega\n"));
      // ADD_FAILURE, unlike FAIL, does not return, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.line;
    } catch (const OptionError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("/h/.config/quirk/quirk.conf:3: ") + c.message);
    }
  }
}

// Paths and values as users write them, on the command line and in the file alike.
TEST(Options, PathsAsUsersWriteThem) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string text;  // of the settings file
    std::string disk;
  } cases[] = {
      {"~/ left by the shell", {"--disk", "~/q2"}, "", "/h/q2"},
      {"~ alone", {"--disk=~"}, "", "/h"},
      {"~ of another user stays", {"--disk", "~ann/q"}, "", "~ann/q"},
      {"~ inside stays", {"--disk", "a/~/b"}, "", "a/~/b"},
      {"relative on the command line: from where quirk runs", {"--disk", "q"}, "", "q"},
      {"--disk=--mute names that folder on purpose", {"--disk=--mute"}, "", "--mute"},
      {"~/ in the file", {}, "disk = ~/quirk\n", "/h/quirk"},
      {"in double quotes, blanks and ~/ kept", {}, "disk = \"~/my disk\"\n", "/h/my disk"},
      {"a # inside quotes is no comment", {}, "disk = \"/d/a #1\"   # the first\n", "/d/a #1"},
      {"relative in the file: from the file's folder", {}, "disk = quirk\n", "/h/.config/quirk/quirk"},
      {"absolute in the file", {}, "disk = /srv/q\n", "/srv/q"},
      {"a byte-order mark before the first line",
       {},
       "\xEF\xBB\xBF"
       "disk = /srv/q\n",
       "/srv/q"},
  };
  for (const auto& c : cases) {
    // A case without settings text takes the overload that is given only the home folder; the
    // others get the same /h through the settings helper.
    const Options o = c.text.empty() ? parseOptions(c.args, "/h") : parseOptions(c.args, settings(c.text));
    EXPECT_EQ(o.machine.disk, c.disk) << c.name;
  }
  // Expansion of ~/ is not special to --disk: the trace and screenshot paths get it too, whether
  // the value is attached or a separate argument.
  EXPECT_EQ(parseOptions({"--trace", "~/t.txt", "--screenshot=~/s.png"}, "/h").machine.tracePath, "/h/t.txt");
  EXPECT_EQ(parseOptions({"--screenshot=~/s.png"}, "/h").screenshotPath, "/h/s.png");
  // Only paths: a key script's ~ is a key.
  EXPECT_EQ(parseOptions({"--keys", "~"}, "/h").machine.keys->keys.size(), 1u);
  // No home known: a ~ stays.
  EXPECT_EQ(parseOptions({"--disk", "~/q"}).machine.disk, "~/q");
}

// Guards against a forgotten value: in --disk --mute the second word would otherwise be swallowed
// as a folder name. The attached form stays open for such names, as the --disk=--mute case above
// shows.
TEST(Options, AValueThatIsItselfAnOptionIsRefused) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--disk", "--mute"}, "option --disk needs a value, not the option '--mute' (--disk=VALUE takes any value)"},
      {{"--trace", "--exit", "GO"},
       "option --trace needs a value, not the option '--exit' (--trace=VALUE takes any value)"},
      {{"--display", "-h"}, "option --display needs a value, not the option '-h' (--display=VALUE takes any value)"},
  };
  for (const auto& c : cases) {
    try {
      parseOptions(c.args);
      ADD_FAILURE() << "accepted " << c.args[0] << " " << c.args[1];
    } catch (const OptionError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// Not given and off both read as false for fill, whereas fullscreen keeps the two apart.
TEST(Options, FillIsASwitchOnTheCommandLineAndInTheFile) {
  EXPECT_FALSE(parseOptions({}).fill);
  EXPECT_TRUE(parseOptions({"--fill"}).fill);
  EXPECT_TRUE(parseOptions({}, settings("fill = on\n")).fill);
  EXPECT_FALSE(parseOptions({}, settings("fill = off\n")).fill);
}

TEST(Options, AnEmptyDiskIsNoFolder) {
  EXPECT_THROW(parseOptions({"--disk", ""}), OptionError);
  EXPECT_EQ(parseOptions({}).machine.disk, "");
}

}  // namespace
}  // namespace quirk

namespace quirk {
namespace {

// The usage is made from the option table; tests/golden/help.txt is what it says, so a
// change to the table that changes --help shows here.
TEST(Options, HelpSaysWhatItSaid) {
  EXPECT_EQ(usageText(), test::slurp(std::string(QUIRK_SOURCE_DIR) + "/tests/golden/help.txt"));
}

// Each long option of the table once, with a help of its own or within another's usage.
TEST(Options, TheTableNamesEachOptionOnce) {
  std::set<std::string_view> names;
  for (const OptionRow& row : optionTable()) {
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // row is caught.
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_NE(row.apply, nullptr) << row.name;
    // Compares addresses, so findOption has to return the row inside the table itself; an equal
    // copy would fail.
    EXPECT_EQ(findOption("--" + std::string(row.name)), &row);
    // A row that is not listed has no help line of its own, so its name must at least occur
    // somewhere in the usage text.
    if (!row.listed) {
      EXPECT_NE(usageText().find("--" + std::string(row.name)), std::string::npos) << row.name;
    }
    // A value named as choices takes each of them.
    if (row.valueSyntax.find('|') == std::string_view::npos) continue;
    // Rows whose syntax has no | have already left through the continue above, so a check meant
    // for every row must go before it. The syntax is split at each bar: off|on is tried as off,
    // then as on.
    std::istringstream choices{std::string(row.valueSyntax)};
    for (std::string choice; std::getline(choices, choice, '|');) {
      // Fresh for each choice, so that no choice is applied on top of what an earlier one set.
      Options options;
      EXPECT_NO_THROW(row.apply(options, OptionGiven{"--" + std::string(row.name), choice}))
          << row.name << " " << choice;
    }
  }
}

// The quote keeps at most 40 bytes and then gives the full length, so the message stays short
// whatever the input's size. In the second value 39 + 2 + 2 makes 43 bytes; a cut after 40 would
// split the two-byte character, so only 39 are kept.
TEST(Options, AHugeBadValueIsQuotedInPart) {
  const std::string huge(50'000'000, 'x');
  try {
    parseOptions({"--adapter", huge});
    FAIL() << "accepted";
  } catch (const OptionError& error) {
    EXPECT_EQ(std::string(error.what()), "bad value for --adapter: '" + std::string(40, 'x') +
                                             "...' (50000000 bytes) (expected cga|ega|hercules)");
  }
  // Cut between characters: "é" is two bytes, the 40th and 41st.
  EXPECT_EQ(quotedValue(std::string(39, 'a') + "\xc3\xa9" + "zz"), "'" + std::string(39, 'a') + "...' (43 bytes)");
}

}  // namespace
}  // namespace quirk
