#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/terminal/graphics.h"
#include "machine/machine.h"

namespace quirk {

enum class Display { window, terminal, headless };

// Everything the quirk command line says.
struct Options {
  MachineConfig machine;
  std::optional<Display> display;  // none: window when a display is there, else terminal
  std::optional<std::string> command;
  bool exitWhenDone = false;
  std::string screenDumpPath;
  std::string screenshotPath;
  std::string audioPath;
  std::optional<bool> sound;       // --sound or --mute; none: on, but off over SSH in a terminal
  std::optional<int> scale;        // window: integer scale of the 4:3 picture; none: as remembered
  std::optional<bool> fullscreen;  // window: said on or off; none: as remembered
  bool fill = false;               // window: the largest 4:3 size, whole scales or not
  std::optional<bool> doubleWidth;
  std::optional<TerminalGraphics> terminalGraphics;
  bool help = false;
  bool version = false;
};

// A bad option or option value; the message is one line naming it. Control characters
// of what the user typed show as \r, \n, \t or \xHH, so the line stays one line and
// sends nothing to the terminal but text.
class OptionError : public std::invalid_argument {
 public:
  explicit OptionError(const std::string& message);
};

// What the user wrote, in quotes, for a message: at most a few dozen bytes of it, so a
// huge value does not make a huge message.
std::string quotedValue(std::string_view value);
// "bad value for --scale: '0' (expected 1 to 16)"
std::string badValue(std::string_view shown, std::string_view value, std::string_view expected);

// A settings file: defaults for the long options, one `name = value` a line, a switch
// as `name = on|off`, `#` starting a comment.
struct SettingsFile {
  std::filesystem::path path;  // named in the messages
  std::string text;
  std::filesystem::path home;  // what a leading ~ in a value stands for; none when empty
};

// The command line; a leading ~ or ~/ in a path is the home folder, when one is given.
Options parseOptions(const std::vector<std::string>& args, const std::filesystem::path& home = {});
// The command line over the settings file's defaults: the command line wins. A bad line
// is an OptionError naming the file and the line. In the file a value may stand in
// double quotes, a relative path is taken from the file's folder, and a leading
// byte-order mark is skipped.
Options parseOptions(const std::vector<std::string>& args, const SettingsFile& settings);
std::string usageText();

}  // namespace quirk
