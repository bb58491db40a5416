#include "app/programs.h"

#include <array>

#include "common/runtime.h"
#include "dos/activities.h"
#include "dos/dos.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "menu/picker7.h"
#include "setup/setup.h"

namespace quirk {
namespace {

template <int number>
void activity(Runtime& rt) {
  activityProgram(rt, number);
}

// Adding a program or a prompt command is one row. A program's name is the one the
// trace and chains use; a row at the prompt answers to its name in any case.
// clang-format off
constexpr std::array kCommands = {
    //      name       program       built-in         prompt quirk  help
    Command{"GO",      nullptr,      builtin::go,     true,  true,  "GO"},
    Command{"setup",   setupProgram, nullptr,         true,  true,  "SETUP"},
    Command{"PICKER7", picker7,      nullptr,         true,  true,  "PICKER7"},
    Command{"GO.BAT",  nullptr,      builtin::go,     true,  false, ""},
    Command{"CLS",     nullptr,      builtin::cls,    true,  false, "CLS"},
    Command{"DIR",     nullptr,      builtin::dir,    true,  false, "DIR"},
    Command{"TYPE",    nullptr,      builtin::type,   true,  false, "TYPE name"},
    Command{"DEL",     nullptr,      builtin::del,    true,  false, "DEL name"},
    Command{"ERASE",   nullptr,      builtin::del,    true,  false, "ERASE name"},
    Command{"EXIT",    nullptr,      builtin::exit,   true,  false, "EXIT"},
    // What go.bat names beside the menu: ECHO OFF, the mouse cursor and the Hercules
    // display, which this PC needs nothing for.
    Command{"ECHO",    nullptr,      builtin::ignore, true,  false, ""},
    Command{"MCURSOR", nullptr,      builtin::ignore, true,  false, ""},
    Command{"HINIT",   nullptr,      builtin::ignore, true,  false, ""},
    Command{"HON",     nullptr,      builtin::ignore, true,  false, ""},
    Command{"HOFF",    nullptr,      builtin::ignore, true,  false, ""},
    // The activities, reached only by the menu's chains.
    Command{"p1",      activity<1>,  nullptr,         false, false, ""},
    Command{"p2",      activity<2>,  nullptr,         false, false, ""},
    Command{"p3",      activity<3>,  nullptr,         false, false, ""},
    Command{"p4",      activity<4>,  nullptr,         false, false, ""},
};
// clang-format on

}  // namespace

CommandTable commandTable() { return kCommands; }

void installPrograms(Machine& machine) {
  for (const Command& command : kCommands) {
    if (command.program == nullptr) continue;
    machine.install(std::string(command.name),
                    [program = command.program](Machine& m, const std::optional<ChainData>& block) {
                      Runtime rt(m, block);
                      program(rt);
                    });
  }
}

void runToPowerOff(Machine& machine, const std::optional<std::string>& command, bool exitWhenDone) {
  installPrograms(machine);
  try {
    Dos(machine, kCommands).boot(command, exitWhenDone);
  } catch (const PowerOff&) {
    // The window was closed, Ctrl-C, or the key script ran out.
  }
  machine.powerOff();
}

}  // namespace quirk
