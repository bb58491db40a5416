#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <sstream>

#include "app/programs.h"
#include "machine/text.h"

namespace quirk {
namespace {

constexpr int kMaxScale = 16;

template <typename T>
T choice(const std::string& option, const std::string& value, const std::map<std::string, T>& choices) {
  auto it = choices.find(toLower(value));
  if (it != choices.end()) return it->second;
  std::string names;
  for (const auto& [name, ignored] : choices) names += (names.empty() ? "" : "|") + name;
  throw OptionError("bad value for " + option + ": '" + value + "' (expected " + names + ")");
}

int parseInt(std::string_view text, int base, int low, int high, const std::string& what) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    throw OptionError(what);
  }
  return value;
}

std::pair<int, int> parseBiosByte(const std::string& option, const std::string& value) {
  const std::string bad = "bad value for " + option + ": '" + value + "' (expected OFF=VALUE, e.g. 10h=33)";
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos) throw OptionError(bad);
  std::string offset = value.substr(0, equals);
  if (!offset.empty() && (offset.back() == 'h' || offset.back() == 'H')) offset.pop_back();
  return {parseInt(offset, 16, 0, 0xFF, bad), parseInt(std::string_view(value).substr(equals + 1), 10, 0, 255, bad)};
}

double parseClock(const std::string& option, const std::string& value) {
  const std::string bad = "bad value for " + option + ": '" + value + "' (expected HH:MM:SS)";
  if (value.size() != 8 || value[2] != ':' || value[5] != ':') throw OptionError(bad);
  const int hours = parseInt(std::string_view(value).substr(0, 2), 10, 0, 23, bad);
  const int minutes = parseInt(std::string_view(value).substr(3, 2), 10, 0, 59, bad);
  const int seconds = parseInt(std::string_view(value).substr(6, 2), 10, 0, 59, bad);
  return hours * 3600.0 + minutes * 60.0 + seconds;
}

// Keeps "TYPE name" on one row when the help is wrapped.
constexpr char kUnbrokenBlank = '\x1f';

// The helps of the table's rows that pass, as "A, B or C".
template <typename Wanted>
std::string helpList(Wanted wanted, char blank = ' ') {
  std::vector<std::string> helps;
  for (const Command& command : commandTable()) {
    if (command.usage.empty() || !wanted(command)) continue;
    helps.emplace_back(command.usage);
    std::replace(helps.back().begin(), helps.back().end(), ' ', blank);
  }
  std::string list;
  for (std::size_t i = 0; i < helps.size(); ++i) {
    if (i > 0) list += i + 1 == helps.size() ? " or " : ", ";
    list += helps[i];
  }
  return list;
}

std::string quirkCommands() {
  return helpList([](const Command& command) { return command.quirkCommand; });
}

}  // namespace

OptionError::OptionError(const std::string& message)
    : std::invalid_argument([&message] {
        std::string shown;
        for (const char c : message) {
          const auto byte = static_cast<unsigned char>(c);
          if (c == '\r') {
            shown += "\\r";
          } else if (c == '\n') {
            shown += "\\n";
          } else if (c == '\t') {
            shown += "\\t";
          } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
          } else {
            shown += c;
          }
        }
        return shown;
      }()) {}

std::string usageText() {
  const std::string about =
      "Runs the Quirkomatics disk on a virtual PC. COMMAND (" + quirkCommands() +
      ") is typed at the machine's prompt first; without one the disk starts as a user would: GO when go.bat is "
      "on the disk, else PICKER7. At the prompt A> type " +
      helpList([](const Command& command) { return command.atPrompt; }, kUnbrokenBlank) + ".";
  std::string usage = "usage: quirk [OPTIONS] [COMMAND]\n\n";
  for (std::string row : wrapWords(about, 88)) {
    std::replace(row.begin(), row.end(), kUnbrokenBlank, ' ');
    usage += row + "\n";
  }
  return usage + R"(
  --disk DIR                 the machine's current directory, made when missing
                             (default ~/.local/share/quirk/disk)
  --display window|terminal|headless
                             the front end (default: window when a display is there)
  --adapter ega|cga|hercules the display the BIOS describes (default ega)
  --bios OFF=VALUE           set a BIOS data byte at power-on, e.g. 10h=33 (repeatable)
  --clock HH:MM:SS           the time of day at power-on
  --keys SCRIPT              keys typed before the real keyboard, e.g. "x{pause 20}{Down}{Enter}"
  --exit                     power off when COMMAND ends instead of showing the prompt
  --screen-dump FILE         at power-off, write the screen as text
  --screenshot FILE.png      at power-off, write the screen as a 320x200 PNG
  --trace FILE               write one line per machine event
  --audio-file FILE.wav      record everything the speaker plays
  --sound on|off             the speaker on or off (default on; off over SSH in a terminal)
  --mute                     keep the speaker silent (--sound off)
  --scale N                  window: integer scale of the 320x240 picture
                             (default: the size it was left at, else the largest that fits)
  --fullscreen               window: start full screen (default: as it was left)
  --double-width on|off      terminal: force double-width lines on or off
  --terminal-graphics kitty|sixel|symbols
                             terminal: how graphics modes are drawn
  --help, --version          print this text or the version

keys:
  F11, Alt+Enter             window: full screen on or off
  F12                        window: save a 4:3 screenshot PNG in the pictures folder
  Ctrl+M                     window: sound off or on
  Ctrl-C                     power the machine off and leave
  Ctrl-Z                     terminal: stop quirk for a while (fg brings it back)

Defaults for the long options go in ~/.config/quirk/quirk.conf, one "name = value" a
line, a switch as "name = on|off" (not help, version, keys or the files a run writes).
The window's size and full screen are kept in ~/.local/state/quirk/window.
)";
}

namespace {

// Where the arguments come from: a settings file line is one --name=value, and there a
// switch takes on or off.
enum class Source { commandLine, settingsFile };

// The names a settings file may not set: the one-off requests and the files a run writes.
bool settingsFileRefuses(const std::string& name) {
  static const char* const kRefused[] = {"help", "version", "keys", "screen-dump", "screenshot", "trace", "audio-file"};
  return std::find(std::begin(kRefused), std::end(kRefused), name) != std::end(kRefused);
}

void readArgs(Options& options, const std::vector<std::string>& args, Source source) {
  const bool fromFile = source == Source::settingsFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
        inlineValue = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
      }
    }
    // The option as the user wrote it: in a settings file without the dashes.
    const std::string shown = fromFile ? arg.substr(2) : arg;
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw OptionError("option " + shown + " needs a value");
      return args[++i];
    };
    // A switch: given is on; in a settings file it says on or off.
    auto flag = [&] {
      if (fromFile) return choice<bool>(shown, inlineValue.value_or(""), {{"on", true}, {"off", false}});
      if (inlineValue) throw OptionError("option " + shown + " takes no value");
      return true;
    };

    if (arg == "--disk") {
      const std::string disk = value();
      if (disk.empty()) throw OptionError("bad value for " + shown + ": '' (expected a folder)");
      options.machine.disk = disk;
    } else if (arg == "--display") {
      options.display = choice<Display>(
          shown, value(),
          {{"window", Display::window}, {"terminal", Display::terminal}, {"headless", Display::headless}});
    } else if (arg == "--adapter") {
      options.machine.adapter = choice<Adapter>(
          shown, value(), {{"ega", Adapter::ega}, {"cga", Adapter::cga}, {"hercules", Adapter::hercules}});
    } else if (arg == "--bios") {
      options.machine.biosBytes.push_back(parseBiosByte(shown, value()));
    } else if (arg == "--clock") {
      options.machine.clockSeconds = parseClock(shown, value());
    } else if (arg == "--keys") {
      const std::string script = value();
      try {
        options.machine.keys = KeyScript::parse(script);
      } catch (const KeyScriptError& error) {
        throw OptionError("bad value for " + shown + ": " + std::string(error.what()));
      }
    } else if (arg == "--exit") {
      if (flag()) options.exitWhenDone = true;
    } else if (arg == "--screen-dump") {
      options.screenDumpPath = value();
    } else if (arg == "--screenshot") {
      options.screenshotPath = value();
    } else if (arg == "--trace") {
      options.machine.tracePath = value();
    } else if (arg == "--audio-file") {
      options.audioPath = value();
    } else if (arg == "--mute") {
      if (flag()) {
        options.sound = false;
        options.machine.mute = true;
      }
    } else if (arg == "--sound") {
      options.sound = choice<bool>(shown, value(), {{"on", true}, {"off", false}});
      options.machine.mute = !*options.sound;
    } else if (arg == "--scale") {
      const std::string scale = value();
      options.scale =
          parseInt(scale, 10, 1, kMaxScale,
                   "bad value for " + shown + ": '" + scale + "' (expected 1 to " + std::to_string(kMaxScale) + ")");
    } else if (arg == "--fullscreen") {
      options.fullscreen = flag();
    } else if (arg == "--double-width") {
      options.doubleWidth = choice<bool>(shown, value(), {{"on", true}, {"off", false}});
    } else if (arg == "--terminal-graphics") {
      options.terminalGraphics =
          choice<std::string>(shown, value(), {{"kitty", "kitty"}, {"sixel", "sixel"}, {"symbols", "symbols"}});
    } else if (arg == "--help" || arg == "-h") {
      if (flag()) options.help = true;
    } else if (arg == "--version") {
      if (flag()) options.version = true;
    } else if (fromFile) {
      throw OptionError("unknown setting '" + shown + "'");
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw OptionError("unknown option " + arg);
    } else if (options.command) {
      throw OptionError("only one command may be given, not '" + arg + "'");
    } else {
      const CommandTable commands = commandTable();
      if (std::none_of(commands.begin(), commands.end(), [&arg](const Command& command) {
            return command.quirkCommand && toUpper(command.name) == toUpper(arg);
          })) {
        throw OptionError("unknown command '" + arg + "' (expected " + quirkCommands() + ")");
      }
      options.command = arg;
    }
  }
}

// One line of a settings file as the option it stands for; nothing for a blank line or
// a comment.
std::optional<std::string> settingsLineAsArg(const std::string& line, const std::filesystem::path& home) {
  std::string text = line;
  if (const std::size_t hash = text.find('#');
      hash == 0 || (hash != std::string::npos && (text[hash - 1] == ' ' || text[hash - 1] == '\t'))) {
    text.erase(hash);
  }
  text = std::string(trimmed(text));
  if (text.empty()) return std::nullopt;
  const std::size_t equals = text.find('=');
  const std::string name =
      equals == std::string::npos ? "" : std::string(trimmed(std::string_view(text).substr(0, equals)));
  if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos ||
      name[0] == '-') {
    throw OptionError("expected name = value, not '" + text + "'");
  }
  if (settingsFileRefuses(name)) throw OptionError("'" + name + "' cannot be set in a settings file");
  std::string value(trimmed(std::string_view(text).substr(equals + 1)));
  // A leading ~ is the home folder, as a shell would have it.
  if (!home.empty() && (value == "~" || value.rfind("~/", 0) == 0)) value = home.string() + value.substr(1);
  return "--" + name + "=" + value;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  readArgs(options, args, Source::commandLine);
  return options;
}

Options parseOptions(const std::vector<std::string>& args, const SettingsFile& settings) {
  Options options;
  std::istringstream lines(settings.text);
  int lineNumber = 0;
  for (std::string line; std::getline(lines, line);) {
    ++lineNumber;
    try {
      if (const auto arg = settingsLineAsArg(line, settings.home)) readArgs(options, {*arg}, Source::settingsFile);
    } catch (const OptionError& error) {
      throw OptionError(settings.path.string() + ":" + std::to_string(lineNumber) + ": " + error.what());
    }
  }
  readArgs(options, args, Source::commandLine);
  return options;
}

}  // namespace quirk
