/*
 * Turns the text given for one option into fields of Options. A row is looked up with findOption
 * or optionTable, and its apply function checks the value, through choice, parseInt or a parser
 * built on it where the value has a fixed form, then stores it or throws OptionError. Rows write
 * straight into the same Options, so the order in which they are applied matters: a later plain
 * value replaces an earlier one, BIOS bytes add up, and the two key script options refuse each
 * other in either order.
 */
#include "app/optiontable.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>
#include <vector>

#include "machine/text.h"

namespace quirk {
namespace {

constexpr int kMaxScale = 16;
// Shared by both rows, so the message is the same whichever option came first.
constexpr const char* kKeysTwice = "--keys and --keys-file cannot both be given";
// The most of a value a message quotes.
constexpr std::size_t kQuotedBytes = 40;

template <typename T>
struct Choice {
  // Must be written in lower case: choice() lowers only the user's text before comparing.
  std::string_view name;
  T value;
};

// The value among the choices, in any case; else an error listing them in name order.
template <typename T>
T choice(const OptionGiven& given, std::initializer_list<Choice<T>> choices) {
  const std::string wanted = toLower(given.value);
  for (const Choice<T>& c : choices) {
    if (c.name == wanted) return c.value;
  }
  // Sorted in a copy, so the message does not depend on how the row lists its choices: ega, cga,
  // hercules is reported as "expected cga|ega|hercules".
  std::vector<std::string_view> names;
  for (const Choice<T>& c : choices) names.push_back(c.name);
  std::sort(names.begin(), names.end());
  std::string expected;
  for (const std::string_view name : names) (expected += expected.empty() ? "" : "|") += name;
  throw OptionError(badValue(given.shown, given.value, "expected " + expected));
}

// The whole text must be one number from low to high, both included; otherwise the caller's
// ready-made message is thrown.
int parseInt(std::string_view text, int base, int low, int high, const std::string& bad) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops at the first character it cannot use and reports success, so "12x" is caught
  // only by comparing end with the text's end. It skips no blanks and takes no plus sign or 0x
  // prefix, and a number too big for int comes back in ec.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    throw OptionError(bad);
  }
  return value;
}

// The offset is hexadecimal, with or without a trailing h, and the value is decimal: "10h=33"
// gives the pair 16, 33.
std::pair<int, int> parseBiosByte(const OptionGiven& given) {
  const std::string& value = given.value;
  const std::string bad = badValue(given.shown, value, "expected OFF=VALUE, e.g. 10h=33");
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos) throw OptionError(bad);
  std::string offset = value.substr(0, equals);
  // The empty test has to come before back(). An empty offset, as in "=33", is left for parseInt
  // to refuse. Just one h is dropped, so "10hh" fails as well.
  if (!offset.empty() && (offset.back() == 'h' || offset.back() == 'H')) offset.pop_back();
  return {parseInt(offset, 16, 0, 0xFF, bad), parseInt(std::string_view(value).substr(equals + 1), 10, 0, 255, bad)};
}

// Gives seconds since midnight: "08:30:15" is 28800 + 1800 + 15 = 30615.
double parseClock(const OptionGiven& given) {
  const std::string_view value = given.value;
  const std::string bad = badValue(given.shown, given.value, "expected HH:MM:SS");
  // The length is tested first, which makes the fixed positions below valid. Hours need both
  // digits: "8:30:00" is refused.
  if (value.size() != 8 || value[2] != ':' || value[5] != ':') throw OptionError(bad);
  const int hours = parseInt(value.substr(0, 2), 10, 0, 23, bad);
  const int minutes = parseInt(value.substr(3, 2), 10, 0, 59, bad);
  const int seconds = parseInt(value.substr(6, 2), 10, 0, 59, bad);
  return hours * 3600.0 + minutes * 60.0 + seconds;
}

// The positional rows follow OptionRow's field order, so the bool before each function is
// settingsFile. The functions capture nothing, which is what lets them become plain function
// pointers.
const OptionRow kOptions[] = {
    {"disk", "DIR", "the machine's current directory, made when missing\n(default ~/.local/share/quirk/disk)", true,
     [](Options& o, const OptionGiven& g) {
       if (g.value.empty()) throw OptionError(badValue(g.shown, g.value, "expected a folder"));
       o.machine.disk = g.value;
     }},
    {"display", "window|terminal|headless", "the front end (default: window when a display is there)", true,
     [](Options& o, const OptionGiven& g) {
       o.display = choice<Display>(
           g, {{"window", Display::window}, {"terminal", Display::terminal}, {"headless", Display::headless}});
     }},
    {"adapter", "ega|cga|hercules", "the display the BIOS describes (default ega)", true,
     [](Options& o, const OptionGiven& g) {
       o.machine.adapter =
           choice<Adapter>(g, {{"ega", Adapter::ega}, {"cga", Adapter::cga}, {"hercules", Adapter::hercules}});
     }},
    {"bios", "OFF=VALUE", "set a BIOS data byte at power-on, e.g. 10h=33 (repeatable)", true,
     [](Options& o, const OptionGiven& g) { o.machine.biosBytes.push_back(parseBiosByte(g)); }},
    {"clock", "HH:MM:SS", "the time of day at power-on", true,
     [](Options& o, const OptionGiven& g) { o.machine.clockSeconds = parseClock(g); }},
    {"keys", "SCRIPT", "keys typed before the real keyboard, e.g. \"x{pause 20}{Down}{Enter}\"", false,
     [](Options& o, const OptionGiven& g) {
       // A script with a file name counts as coming from --keys-file. A repeated --keys has none,
       // so it passes and replaces the earlier script.
       if (o.machine.keys && !o.machine.keys->file.empty()) throw OptionError(kKeysTwice);
       try {
         o.machine.keys = KeyScript::parse(g.value);
       } catch (const KeyScriptError& error) {
         // The script error's own text stands here in place of the quoted value.
         throw OptionError("bad value for " + g.shown + ": " + std::string(error.what()));
       }
     }},
    {"keys-file", "FILE", "the same from a file, read as it is typed (any length)", false,
     [](Options& o, const OptionGiven& g) {
       // The mirror of the test in --keys: a script without a file name counts as typed on the
       // command line. That is also why an empty file name is refused below.
       if (o.machine.keys && o.machine.keys->file.empty()) throw OptionError(kKeysTwice);
       if (g.value.empty()) throw OptionError(badValue(g.shown, g.value, "expected a file"));
       try {
         o.machine.keys = KeyScript::fromFile(g.value);
       } catch (const KeyScriptError& error) {
         throw OptionError(badValue(g.shown, g.value, error.what()));
       }
     }},
    {"exit", "", "power off when COMMAND ends instead of showing the prompt", true,
     [](Options& o, const OptionGiven& g) {
       // Off leaves the field alone; it does not undo an earlier on.
       if (g.on) o.exitWhenDone = true;
     }},
    {"screen-dump", "FILE", "at power-off, write the screen as text", false,
     [](Options& o, const OptionGiven& g) { o.screenDumpPath = g.value; }},
    {"screenshot", "FILE.png", "at power-off, write the screen as a 320x200 PNG", false,
     [](Options& o, const OptionGiven& g) { o.screenshotPath = g.value; }},
    {"trace", "FILE", "write one line per machine event", false,
     [](Options& o, const OptionGiven& g) { o.machine.tracePath = g.value; }},
    {"audio-file", "FILE.wav", "record everything the speaker plays", false,
     [](Options& o, const OptionGiven& g) { o.audioPath = g.value; }},
    {"sound", "on|off", "the speaker on or off (default on; off over SSH in a terminal)", true,
     [](Options& o, const OptionGiven& g) {
       // Two fields are kept in step: sound records that the user chose at all, mute is what the
       // machine gets. --mute writes both too, so the last one applied wins.
       o.sound = onOrOff(g);
       o.machine.mute = !*o.sound;
     }},
    {"mute", "", "keep the speaker silent (--sound off)", true,
     [](Options& o, const OptionGiven& g) {
       // "mute = off" is no request for sound: it leaves an earlier "sound = off" standing.
       if (!g.on) return;
       o.sound = false;
       o.machine.mute = true;
     }},
    {"scale", "N",
     "window: integer scale of the 320x240 picture, at most N, brought\ndown to what fits the screen "
     "(default: the size it was left\nat, else the largest that fits)",
     true,
     [](Options& o, const OptionGiven& g) {
       // The limit and the message come from the same constant, so they cannot drift apart.
       o.scale = parseInt(g.value, 10, 1, kMaxScale,
                          badValue(g.shown, g.value, "expected 1 to " + std::to_string(kMaxScale)));
     }},
    {"fullscreen", "", "window: start full screen (default: as it was left)", true,
     [](Options& o, const OptionGiven& g) { o.fullscreen = g.on; }},
    {"fill", "", "window: fill it at 4:3 by nearest neighbour, not only at whole scales", true,
     [](Options& o, const OptionGiven& g) { o.fill = g.on; }},
    {"double-width", "on|off", "terminal: force double-width lines on or off", true,
     [](Options& o, const OptionGiven& g) { o.doubleWidth = onOrOff(g); }},
    {"terminal-graphics", "kitty|sixel|symbols", "terminal: how graphics modes are drawn", true,
     [](Options& o, const OptionGiven& g) {
       o.terminalGraphics = choice<TerminalGraphics>(g, {{"kitty", TerminalGraphics::kitty},
                                                         {"sixel", TerminalGraphics::sixel},
                                                         {"symbols", TerminalGraphics::symbols}});
     }},
    {.name = "help",
     .help = "print this text or the version",
     .settingsFile = false,
     .apply = [](Options& o, const OptionGiven& g) { o.help = o.help || g.on; },
     .alias = "-h",
     .usage = "--help, --version"},
    {.name = "version",
     .settingsFile = false,
     .apply = [](Options& o, const OptionGiven& g) { o.version = o.version || g.on; },
     .listed = false},
};

}  // namespace

OptionError::OptionError(const std::string& message)
    : std::invalid_argument([&message] {
        // The text is escaped before the base class is built, since its message cannot be changed
        // afterwards. Doing it here covers every OptionError, whatever put its message together.
        std::string shown;
        for (const char c : message) {
          // The three named escapes are tested before the general control test, which would
          // otherwise show them in hex.
          if (c == '\r') {
            shown += "\\r";
          } else if (c == '\n') {
            shown += "\\n";
          } else if (c == '\t') {
            shown += "\\t";
          } else if (isControlByte(c)) {
            appendHexEscape(shown, c);
          } else {
            shown += c;
          }
        }
        return shown;
      }()) {}

std::string quotedValue(std::string_view value) {
  // Up to 40 bytes are quoted whole. In a longer value the byte at the cut exists, so the loop
  // below may look at it.
  if (value.size() <= kQuotedBytes) return "'" + std::string(value) + "'";
  // Cut between characters, not inside one.
  std::size_t cut = kQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so with a three-byte character starting
  // at byte 39 the cut moves from 40 to 39 and drops all of it. The size given is the whole
  // value's.
  return "'" + std::string(value.substr(0, cut)) + "...' (" + std::to_string(value.size()) + " bytes)";
}

// Leaves control characters as they are; OptionError escapes them when the message is thrown.
std::string badValue(std::string_view shown, std::string_view value, std::string_view expected) {
  return "bad value for " + std::string(shown) + ": " + quotedValue(value) + " (" + std::string(expected) + ")";
}

// Reads given.value, not given.on, so a switch's word must be put in value before the call.
bool onOrOff(const OptionGiven& given) { return choice<bool>(given, {{"on", true}, {"off", false}}); }

// A row's own usage text wins, as in "--help, --version"; otherwise it is built, giving "--scale
// N" or, for a switch, "--exit".
std::string OptionRow::usageColumn() const {
  if (!usage.empty()) return std::string(usage);
  std::string column = "--" + std::string(name);
  if (takesValue()) column += " " + std::string(valueSyntax);
  return column;
}

std::span<const OptionRow> optionTable() { return kOptions; }

// Names match whole and in their exact case, so "--scale=2" finds no row. The pointer leads into
// the static table and stays valid.
const OptionRow* findOption(std::string_view arg) {
  // A bare "--" is too short to be a long option.
  const bool isLong = arg.size() > 2 && arg.substr(0, 2) == "--";
  for (const OptionRow& row : kOptions) {
    // Without the test for an empty alias, an empty argument would match the first row that has
    // none.
    if ((isLong && arg.substr(2) == row.name) || (!row.alias.empty() && arg == row.alias)) return &row;
  }
  return nullptr;
}

}  // namespace quirk
