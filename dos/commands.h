#pragma once

#include <span>
#include <string_view>

namespace quirk {

class Dos;
class Runtime;

// What the prompt does once a command is done: read the next line, or end (EXIT).
enum class AfterCommand { carryOn, exit };

// A command of the prompt's own; it gets what follows its name on the line.
using Builtin = AfterCommand (*)(Dos& dos, std::string_view arguments);

// One name the machine knows: a program on the disk, or a command of the prompt's own.
// The one table of them (app/programs.cpp) says how each starts and where it may be
// named.
struct Command {
  std::string_view name;                   // any case; a program's as the trace shows it
  void (*program)(Runtime& rt) = nullptr;  // run by the machine; chains reach it by name
  Builtin builtin = nullptr;               // or the prompt's own
  bool atPrompt = false;                   // typed at A> or named in go.bat
  bool quirkCommand = false;               // given to quirk as its COMMAND
  std::string_view usage;                  // as the help lists it; empty: not listed
};

using CommandTable = std::span<const Command>;

// The prompt's own commands.
namespace builtin {
AfterCommand go(Dos& dos, std::string_view arguments);      // runs go.bat
AfterCommand cls(Dos& dos, std::string_view arguments);     // clears the screen
AfterCommand dir(Dos& dos, std::string_view arguments);     // lists the disk's files, or those matching a name
AfterCommand type(Dos& dos, std::string_view arguments);    // shows a file's text
AfterCommand del(Dos& dos, std::string_view arguments);     // removes a file
AfterCommand exit(Dos& dos, std::string_view arguments);    // powers the machine off
AfterCommand ignore(Dos& dos, std::string_view arguments);  // what this PC needs no utility for
}  // namespace builtin

}  // namespace quirk
