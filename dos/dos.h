#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/commands.h"

namespace quirk {

class Machine;

// What stands around the two programs on the disk: the command prompt with its few
// commands, and the runner of go.bat. It works on the machine directly; the programs
// it starts get the run-time services.
class Dos final {
 public:
  Dos(Machine& machine, CommandTable commands) : machine_(machine), commands_(commands) {}

  // Starts the disk: the command when there is one, else GO when go.bat is on the disk,
  // else PICKER7. Then the prompt, until EXIT; with exitWhenDone, power-off at once.
  // Returns when the machine is to power off.
  void boot(const std::optional<std::string>& command, bool exitWhenDone);

  // Carries out one command line, as typed or as written in go.bat.
  AfterCommand runCommand(std::string_view line);

  // --- For the prompt's own commands ------------------------------------------------
  Machine& machine() { return machine_; }
  // A row of the prompt's own text, from the start of a row.
  void say(std::string_view text);
  void clearScreen();
  // Runs go.bat, to its end or its EXIT. Named inside go.bat, it hands over instead:
  // the running batch stops and go.bat starts again from its top, as on DOS.
  AfterCommand runBatch();

 private:
  void writeOnNewRow(std::string_view text, bool endRow);
  void showPrompt();
  std::string readLine();

  Machine& machine_;
  CommandTable commands_;
  bool inBatch_ = false;
  bool handedOver_ = false;
};

// The lines of a batch or text file: each ends at CR LF, LF or a lone CR, and a Ctrl-Z
// (1Ah) ends the file.
std::vector<std::string> textLines(std::string_view text);

}  // namespace quirk
