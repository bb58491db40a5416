// quirk in a web page: the machine starts the disk as quirk without a command does,
// on the disk folder that page.js keeps in the browser's IndexedDB.
#include <optional>

#include "app/programs.h"
#include "frontend/web/web.h"
#include "machine/machine.h"

int main() {
  quirk::MachineConfig config;
  config.disk = "/disk";
  const std::unique_ptr<quirk::Speaker> speaker = quirk::makeWebSpeaker();
  const std::unique_ptr<quirk::FrontEnd> frontEnd = quirk::makeWebFrontEnd();
  // Made while the page reads the disk, which the machine starts on.
  quirk::waitForWebDisk();
  quirk::Machine machine(config, *frontEnd);
  machine.setSpeaker(speaker.get());
  quirk::runToPowerOff(machine, std::nullopt, false);
  return 0;
}
