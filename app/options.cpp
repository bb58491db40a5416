#include "app/options.h"

#include <algorithm>
#include <sstream>

#include "app/optiontable.h"
#include "app/programs.h"
#include "machine/text.h"

namespace quirk {
namespace {

// Where the options' helps start in the usage.
constexpr std::size_t kHelpColumn = 29;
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
  usage += "\n";
  for (const OptionRow& row : optionTable()) {
    if (!row.listed) continue;
    const std::string column = row.usageColumn();
    // The help beside the option where it fits, else on the next row; its rows below.
    usage += "  " + column;
    std::size_t at = 2 + column.size();
    if (at >= kHelpColumn) {
      usage += "\n";
      at = 0;
    }
    std::istringstream help{std::string(row.help)};
    for (std::string line; std::getline(help, line); at = 0) usage += std::string(kHelpColumn - at, ' ') + line + "\n";
  }
  return usage + R"(
keys:
  F11, Alt+Enter             window: full screen on or off
  F12                        window: save a 4:3 screenshot PNG in the pictures folder
  Ctrl+M                     window: sound off or on
  Ctrl-C                     power the machine off and leave
  Ctrl-Z                     terminal: stop quirk for a while (fg brings it back)

Defaults for the long options go in ~/.config/quirk/quirk.conf, one "name = value" a
line, a switch as "name = on|off" (not help, version, keys, keys-file or the files a run
writes).
The window's size and full screen are kept in ~/.local/state/quirk/window.
)";
}

namespace {

// Where the arguments come from: a settings file line is one --name=value, and there a
// switch takes on or off. A path is taken as the user wrote it: a leading ~ or ~/ is the
// home folder, and in a settings file a relative path is taken from the file's folder,
// wherever quirk was started.
struct Source {
  bool settingsFile = false;
  std::filesystem::path home;    // none: a ~ stays as it is
  std::filesystem::path folder;  // the settings file's
};

std::string pathValue(const std::string& value, const Source& source) {
  if (!source.home.empty() && (value == "~" || value.rfind("~/", 0) == 0))
    return source.home.string() + value.substr(1);
  if (source.settingsFile && !source.folder.empty() && !value.empty() && value[0] != '/') {
    return (source.folder / value).string();
  }
  return value;
}

// An argument that is itself an option, where a value was wanted: "--disk --mute" is
// far more likely a forgotten value than a folder named --mute.
bool isOption(const std::string& arg) { return (arg.size() > 2 && arg.rfind("--", 0) == 0) || findOption(arg); }

void readArgs(Options& options, const std::vector<std::string>& args, const Source& source) {
  const bool fromFile = source.settingsFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
        inlineValue = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
      }
    }
    if (const OptionRow* row = findOption(arg)) {
      OptionGiven given;
      // The option as the user wrote it: in a settings file without the dashes.
      given.shown = fromFile ? arg.substr(2) : arg;
      if (row->takesValue()) {
        if (inlineValue) {
          given.value = *inlineValue;
        } else if (i + 1 < args.size() && isOption(args[i + 1])) {
          throw OptionError("option " + given.shown + " needs a value, not the option " + quotedValue(args[i + 1]) +
                            " (" + given.shown + "=VALUE takes any value)");
        } else if (i + 1 < args.size()) {
          given.value = args[++i];
        } else {
          throw OptionError("option " + given.shown + " needs a value");
        }
        if (row->takesPath()) given.value = pathValue(given.value, source);
      } else if (fromFile) {
        // A switch in a settings file says on or off.
        given.value = inlineValue.value_or("");
        given.on = onOrOff(given);
      } else if (inlineValue) {
        throw OptionError("option " + given.shown + " takes no value");
      }
      row->apply(options, given);
    } else if (fromFile) {
      throw OptionError("unknown setting '" + arg.substr(2) + "'");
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

// One line of a settings file as the option it stands for, its value out of its double
// quotes; nothing for a blank line or a comment. A # starts a comment at the start of the
// line or after a blank, outside the quotes.
std::optional<std::string> settingsLineAsArg(std::string_view line) {
  std::size_t equals = std::string_view::npos;
  std::size_t end = line.size();
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      quoted = c != '"';
    } else if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      end = i;
      break;
    } else if (c == '=' && equals == std::string_view::npos) {
      equals = i;
    } else if (c == '"' && equals != std::string_view::npos &&
               trimmed(line.substr(equals + 1, i - equals - 1)).empty()) {
      quoted = true;
    }
  }
  const std::string_view text = trimmed(line.substr(0, end));
  if (text.empty()) return std::nullopt;
  if (quoted) throw OptionError("a value in double quotes needs its closing quote: " + quotedValue(text));
  const bool hasEquals = equals != std::string_view::npos && equals < end;
  const std::string name = hasEquals ? std::string(trimmed(line.substr(0, equals))) : "";
  if (name.empty() ||
      name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") != std::string::npos ||
      name[0] == '-') {
    throw OptionError("expected name = value, not " + quotedValue(text));
  }
  if (name != toLower(name)) throw OptionError("unknown setting " + quotedValue(name) + "; names are lower case");
  if (const OptionRow* row = findOption("--" + name); row != nullptr && !row->settingsFile) {
    throw OptionError("'" + name + "' cannot be set in a settings file");
  }
  std::string value(trimmed(line.substr(equals + 1, end - equals - 1)));
  if (!value.empty() && value.front() == '"') {
    if (value.size() < 2 || value.back() != '"') {
      throw OptionError("expected a value in double quotes and nothing after it, not " + quotedValue(value));
    }
    value = value.substr(1, value.size() - 2);
  }
  return "--" + name + "=" + value;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args, const std::filesystem::path& home) {
  Options options;
  readArgs(options, args, Source{false, home, {}});
  return options;
}

Options parseOptions(const std::vector<std::string>& args, const SettingsFile& settings) {
  Options options;
  std::string_view text = settings.text;
  // A byte-order mark, as some editors write at the top of a UTF-8 file.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const Source fromFile{true, settings.home, settings.path.parent_path()};
  std::istringstream lines{std::string(text)};
  int lineNumber = 0;
  for (std::string line; std::getline(lines, line);) {
    ++lineNumber;
    try {
      if (const auto arg = settingsLineAsArg(line)) readArgs(options, {*arg}, fromFile);
    } catch (const OptionError& error) {
      throw OptionError(settings.path.string() + ":" + std::to_string(lineNumber) + ": " + error.what());
    }
  }
  readArgs(options, args, Source{false, settings.home, {}});
  return options;
}

}  // namespace quirk
