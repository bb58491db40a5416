#pragma once

#include <optional>
#include <string>

#include "dos/commands.h"

namespace quirk {

class Machine;

// Every name the machine knows, programs and the prompt's own commands, in one table.
CommandTable commandTable();

// Puts the disk's programs of the table into the machine: PICKER7, setup and the
// activities p1..p4.
void installPrograms(Machine& machine);

// Runs the disk on the machine until it powers off: the command (or the disk's start),
// then the prompt unless exitWhenDone.
void runToPowerOff(Machine& machine, const std::optional<std::string>& command, bool exitWhenDone);

}  // namespace quirk
