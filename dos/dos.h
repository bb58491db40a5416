#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quirk {

class Machine;

// What stands around the two programs on the disk: the command prompt with its few
// commands, and the runner of go.bat.
class Dos {
 public:
  explicit Dos(Machine& machine) : machine_(machine) {}

  // Starts the disk: the command when there is one, else GO when go.bat is on the disk,
  // else PICKER7. Then the prompt, until EXIT; with exitWhenDone, power-off at once.
  // Returns when the machine is to power off.
  void boot(const std::optional<std::string>& command, bool exitWhenDone);

  // Carries out one command line, as typed or as written in go.bat. False for EXIT.
  bool runCommand(std::string_view line);

 private:
  bool runBatch(std::string_view name);
  void writeOnNewRow(std::string_view text, bool endRow);
  void say(std::string_view text);
  void showPrompt();
  std::string readLine();

  Machine& machine_;
};

}  // namespace quirk
