#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>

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

std::pair<int, int> parseBiosByte(const std::string& value) {
  const std::string bad = "bad value for --bios: '" + value + "' (expected OFF=VALUE, e.g. 10h=33)";
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos) throw OptionError(bad);
  std::string offset = value.substr(0, equals);
  if (!offset.empty() && (offset.back() == 'h' || offset.back() == 'H')) offset.pop_back();
  return {parseInt(offset, 16, 0, 0xFF, bad), parseInt(std::string_view(value).substr(equals + 1), 10, 0, 255, bad)};
}

double parseClock(const std::string& value) {
  const std::string bad = "bad value for --clock: '" + value + "' (expected HH:MM:SS)";
  if (value.size() != 8 || value[2] != ':' || value[5] != ':') throw OptionError(bad);
  const int hours = parseInt(std::string_view(value).substr(0, 2), 10, 0, 23, bad);
  const int minutes = parseInt(std::string_view(value).substr(3, 2), 10, 0, 59, bad);
  const int seconds = parseInt(std::string_view(value).substr(6, 2), 10, 0, 59, bad);
  return hours * 3600.0 + minutes * 60.0 + seconds;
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
  return R"(usage: quirk [OPTIONS] [COMMAND]

Runs the Quirkomatics disk on a virtual PC. COMMAND (GO, SETUP or PICKER7) is typed at
the machine's prompt first; without one the disk starts as a user would: GO when go.bat
is on the disk, else PICKER7. At the prompt A> type GO, SETUP, PICKER7, CLS or EXIT.

  --disk DIR                 the machine's current directory (default .)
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
  --scale N                  window: integer scale of the 320x240 picture (default: largest that fits)
  --fullscreen               window: start full screen
  --double-width on|off      terminal: force double-width lines on or off
  --terminal-graphics kitty|sixel|symbols
                             terminal: how graphics modes are drawn
  --help, --version          print this text or the version
)";
}

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
        inlineValue = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
      }
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw OptionError("option " + arg + " needs a value");
      return args[++i];
    };
    auto flag = [&] {
      if (inlineValue) throw OptionError("option " + arg + " takes no value");
    };

    if (arg == "--disk") {
      options.machine.disk = value();
    } else if (arg == "--display") {
      options.display = choice<Display>(
          arg, value(),
          {{"window", Display::window}, {"terminal", Display::terminal}, {"headless", Display::headless}});
    } else if (arg == "--adapter") {
      options.machine.adapter = choice<Adapter>(
          arg, value(), {{"ega", Adapter::ega}, {"cga", Adapter::cga}, {"hercules", Adapter::hercules}});
    } else if (arg == "--bios") {
      options.machine.biosBytes.push_back(parseBiosByte(value()));
    } else if (arg == "--clock") {
      options.machine.clockSeconds = parseClock(value());
    } else if (arg == "--keys") {
      const std::string script = value();
      try {
        options.machine.keys = KeyScript::parse(script);
      } catch (const KeyScriptError& error) {
        throw OptionError("bad value for --keys: " + std::string(error.what()));
      }
    } else if (arg == "--exit") {
      flag();
      options.exitWhenDone = true;
    } else if (arg == "--screen-dump") {
      options.screenDumpPath = value();
    } else if (arg == "--screenshot") {
      options.screenshotPath = value();
    } else if (arg == "--trace") {
      options.machine.tracePath = value();
    } else if (arg == "--audio-file") {
      options.audioPath = value();
    } else if (arg == "--mute") {
      flag();
      options.sound = false;
      options.machine.mute = true;
    } else if (arg == "--sound") {
      options.sound = choice<bool>(arg, value(), {{"on", true}, {"off", false}});
      options.machine.mute = !*options.sound;
    } else if (arg == "--scale") {
      const std::string scale = value();
      options.scale =
          parseInt(scale, 10, 1, kMaxScale,
                   "bad value for --scale: '" + scale + "' (expected 1 to " + std::to_string(kMaxScale) + ")");
    } else if (arg == "--fullscreen") {
      flag();
      options.fullscreen = true;
    } else if (arg == "--double-width") {
      options.doubleWidth = choice<bool>(arg, value(), {{"on", true}, {"off", false}});
    } else if (arg == "--terminal-graphics") {
      options.terminalGraphics =
          choice<std::string>(arg, value(), {{"kitty", "kitty"}, {"sixel", "sixel"}, {"symbols", "symbols"}});
    } else if (arg == "--help" || arg == "-h") {
      flag();
      options.help = true;
    } else if (arg == "--version") {
      flag();
      options.version = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw OptionError("unknown option " + arg);
    } else if (options.command) {
      throw OptionError("only one command may be given, not '" + arg + "'");
    } else {
      const std::string command = toUpper(arg);
      if (command != "GO" && command != "SETUP" && command != "PICKER7") {
        throw OptionError("unknown command '" + arg + "' (expected GO, SETUP or PICKER7)");
      }
      options.command = arg;
    }
  }
  return options;
}

}  // namespace quirk
