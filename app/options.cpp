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
// switch takes on or off.
enum class Source { commandLine, settingsFile };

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
    if (const OptionRow* row = findOption(arg)) {
      OptionGiven given;
      // The option as the user wrote it: in a settings file without the dashes.
      given.shown = fromFile ? arg.substr(2) : arg;
      if (row->takesValue()) {
        if (inlineValue) {
          given.value = *inlineValue;
        } else if (i + 1 < args.size()) {
          given.value = args[++i];
        } else {
          throw OptionError("option " + given.shown + " needs a value");
        }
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
    throw OptionError("expected name = value, not " + quotedValue(text));
  }
  if (const OptionRow* row = findOption("--" + name); row != nullptr && !row->settingsFile) {
    throw OptionError("'" + name + "' cannot be set in a settings file");
  }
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
