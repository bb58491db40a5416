#include "app/programs.h"

#include "common/runtime.h"
#include "dos/activities.h"
#include "dos/dos.h"
#include "machine/errors.h"
#include "machine/machine.h"
#include "menu/picker7.h"
#include "setup/setup.h"

namespace quirk {

void installPrograms(Machine& machine) {
  machine.install("PICKER7", [](Machine& m, const std::optional<ChainData>& block) {
    Runtime rt(m, "PICKER7", block);
    picker7(rt);
  });
  machine.install("setup", [](Machine& m, const std::optional<ChainData>& block) {
    Runtime rt(m, "setup", block);
    setupProgram(rt);
  });
  for (int number = 1; number <= 4; ++number) {
    const std::string name = "p" + std::to_string(number);
    machine.install(name, [number, name](Machine& m, const std::optional<ChainData>& block) {
      Runtime rt(m, name, block);
      activityProgram(rt, number);
    });
  }
}

void runToPowerOff(Machine& machine, const std::optional<std::string>& command, bool exitWhenDone) {
  installPrograms(machine);
  try {
    Dos(machine).boot(command, exitWhenDone);
  } catch (const PowerOff&) {
    // The window was closed, Ctrl-C, or the key script ran out.
  }
  machine.powerOff();
}

}  // namespace quirk
