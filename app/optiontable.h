#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/options.h"

namespace quirk {

// What one option was given, as the row's apply function sees it.
struct OptionGiven {
  std::string shown;  // the option as the user wrote it: --disk, or disk in a settings file
  std::string value;  // an option's value; empty for a switch
  bool on = true;     // a switch: given on the command line, or on|off in a settings file
};

// One option of the quirk command: everything about it is here, and the parser, --help,
// the settings file's rule and the man page's option list all come from these rows.
struct OptionRow {
  std::string_view name = {};         // the long name without its dashes, as quirk.conf names it
  std::string_view valueSyntax = {};  // what follows the name in the usage ("DIR", "on|off"); empty for a switch
  std::string_view help = {};         // --help's text, one line a row
  bool settingsFile = true;           // whether quirk.conf may set it
  // Puts the option into the options; throws OptionError for a bad value.
  void (*apply)(Options& options, const OptionGiven& given) = nullptr;
  std::string_view alias = {};  // another name on the command line ("-h")
  std::string_view usage = {};  // the usage's first column, when it is not "--name VALUE"
  bool listed = true;           // false: shown within another row's usage ("--help, --version")

  bool takesValue() const { return !valueSyntax.empty(); }
  // A value named DIR or FILE is a path: a leading ~ or ~/ is the home folder, and in
  // quirk.conf a relative one is taken from the file's folder.
  bool takesPath() const { return valueSyntax == "DIR" || valueSyntax.starts_with("FILE"); }
  std::string usageColumn() const;  // "--disk DIR"
};

std::span<const OptionRow> optionTable();
// A switch's word in a settings file, or --sound's: on or off in any case; else an OptionError.
bool onOrOff(const OptionGiven& given);
// The row an argument names, as written: "--disk", or an alias ("-h"); nullptr when none does.
const OptionRow* findOption(std::string_view arg);

}  // namespace quirk
