#include "app/programs.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/runtime.h"
#include "dos/activities.h"
#include "dos/dos.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "menu/activities.h"
#include "menu/picker7.h"
#include "setup/setup.h"

namespace quirk {
namespace {

// Adding a program or a prompt command is one row. A program's name is the one the
// trace and chains use; a row at the prompt answers to its name in any case.
// clang-format off
constexpr std::array kDiskCommands = {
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
};
// clang-format on

template <std::size_t index>
void activity(Runtime& rt) {
  activityProgram(rt, static_cast<int>(index) + 1);
}

// The activities' stand-ins, one row for each of the menu's activities, reached only by
// the menu's chains.
template <std::size_t... index>
constexpr auto activityCommands(std::index_sequence<index...>) {
  return std::array{Command{kActivities[index].program, activity<index>, nullptr, false, false, ""}...};
}

template <std::size_t first, std::size_t second>
constexpr std::array<Command, first + second> joined(const std::array<Command, first>& a,
                                                     const std::array<Command, second>& b) {
  std::array<Command, first + second> out{};
  std::copy(a.begin(), a.end(), out.begin());
  std::copy(b.begin(), b.end(), out.begin() + first);
  return out;
}

constexpr auto kCommands = joined(kDiskCommands, activityCommands(std::make_index_sequence<kActivities.size()>{}));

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
