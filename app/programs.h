#pragma once

#include <optional>
#include <string>

namespace quirk {

class Machine;

// Puts the disk's programs into the machine: PICKER7, setup and the activities p1..p4.
void installPrograms(Machine& machine);

// Runs the disk on the machine until it powers off: the command (or the disk's start),
// then the prompt unless exitWhenDone.
void runToPowerOff(Machine& machine, const std::optional<std::string>& command, bool exitWhenDone);

}  // namespace quirk
