#pragma once

#include <span>
#include <string_view>

namespace quirk {

class Dos;
class Runtime;

// One name the machine knows: a program on the disk, or a command of the prompt's own.
// The one table of them (app/programs.cpp) says how each starts and where it may be
// named.
struct Command {
  std::string_view name;                                            // any case; a program's as the trace shows it
  void (*program)(Runtime& rt) = nullptr;                           // run by the machine; chains reach it by name
  bool (*builtin)(Dos& dos, std::string_view arguments) = nullptr;  // or the prompt's own; false: EXIT
  bool atPrompt = false;                                            // typed at A> or named in go.bat
  bool quirkCommand = false;                                        // given to quirk as its COMMAND
  std::string_view usage;                                           // as the help lists it; empty: not listed
};

using CommandTable = std::span<const Command>;

// The prompt's own commands. Each gets what follows its name on the line.
namespace builtin {
bool go(Dos& dos, std::string_view arguments);      // runs go.bat
bool cls(Dos& dos, std::string_view arguments);     // clears the screen
bool dir(Dos& dos, std::string_view arguments);     // lists the disk's files, or those matching a name
bool type(Dos& dos, std::string_view arguments);    // shows a file's text
bool del(Dos& dos, std::string_view arguments);     // removes a file
bool exit(Dos& dos, std::string_view arguments);    // powers the machine off
bool ignore(Dos& dos, std::string_view arguments);  // what this PC needs no utility for
}  // namespace builtin

}  // namespace quirk
