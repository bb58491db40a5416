#include "dos/dos.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "common/runtime.h"
#include "machine/machine.h"
#include "machine/text.h"

namespace quirk {
namespace {

constexpr std::string_view kBatchFile = "go.bat";

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  return std::string(text.substr(begin, end - begin));
}

// The first word of a command line, in capitals: what names the command.
std::string commandWord(std::string_view command) { return toUpper(command.substr(0, command.find(' '))); }

// The utilities go.bat names: the mouse cursor and the Hercules display. The virtual
// PC needs neither, so they do nothing.
bool isUtility(const std::string& word) {
  return word == "MCURSOR" || word == "HINIT" || word == "HON" || word == "HOFF";
}

}  // namespace

// Text of the command interpreter's own, always from the start of a row.
void Dos::writeOnNewRow(std::string_view text, bool endRow) {
  Runtime rt(machine_, "COMMAND", std::nullopt);
  rt.setColors(7, 0);
  if (machine_.screen().cursorColumn() > 1) rt.putLine("");
  if (endRow) {
    rt.putLine(text);
  } else {
    rt.putText(text);
  }
}

void Dos::say(std::string_view text) { writeOnNewRow(text, true); }

void Dos::showPrompt() { writeOnNewRow("A>", false); }

bool Dos::runCommand(std::string_view line) {
  const std::string command = trim(line);
  if (command.empty()) return true;
  machine_.trace("run " + traceValue(command));
  const std::string word = commandWord(command);

  if (word == "EXIT") return false;
  if (word == "CLS") {
    Runtime rt(machine_, "COMMAND", std::nullopt);
    rt.setColors(7, 0);
    rt.clearScreen();
    return true;
  }
  if (word == "GO" || word == "GO.BAT") {
    if (!machine_.disk().exists(kBatchFile)) {
      say("Bad command or file name");
      return true;
    }
    return runBatch(kBatchFile);
  }
  if (word == "ECHO" || isUtility(word)) return true;
  if ((word == "PICKER7" || word == "SETUP") && machine_.hasProgram(word)) {
    machine_.runProgram(word);
    return true;
  }
  say("Bad command or file name");
  return true;
}

// A batch file that names a batch file hands over to it and does not come back, as on
// DOS; so go.bat naming GO starts again from its top, in a loop rather than a recursion
// that a long enough run would overflow.
bool Dos::runBatch(std::string_view name) {
  for (;;) {
    const std::optional<std::string> text = machine_.disk().read(name);
    if (!text) {
      say("Bad command or file name");
      return true;
    }
    std::istringstream lines(*text);
    std::string line;
    bool handedOver = false;
    while (!handedOver && std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      machine_.serviceHost();  // a closed window or Ctrl-C stops even a batch that loops
      const std::string command = trim(line);
      const std::string word = commandWord(command);
      if (word == "GO" || word == "GO.BAT") {
        machine_.trace("run " + traceValue(command));
        machine_.batchHandover();
        handedOver = true;
      } else if (!runCommand(line)) {
        return false;
      }
    }
    if (!handedOver) return true;
  }
}

std::string Dos::readLine() {
  Runtime rt(machine_, "COMMAND", std::nullopt);
  rt.setColors(7, 0);
  machine_.screen().setCursorVisible(true);
  std::string line;
  for (;;) {
    const std::string key = rt.waitKey();
    if (key[0] == '\r') break;
    if (key[0] == '\b') {
      if (!line.empty()) {
        line.pop_back();
        Screen& screen = machine_.screen();
        const int column = screen.cursorColumn() - 1;
        screen.locate(screen.cursorRow(), column);
        rt.putText(" ");
        screen.locate(screen.cursorRow(), column);
      }
      continue;
    }
    if (key[0] == '\0' || static_cast<unsigned char>(key[0]) < 32 || line.size() >= 120) continue;
    line += key;
    rt.putText(key);
  }
  machine_.screen().setCursorVisible(false);
  rt.putLine("");
  return line;
}

void Dos::boot(const std::optional<std::string>& command, bool exitWhenDone) {
  bool running = true;
  machine_.typeEarlyKeys();  // type-ahead lands right after the command is typed
  if (command) {
    running = runCommand(*command);
  } else {
    running = runCommand(machine_.disk().exists(kBatchFile) ? "GO" : "PICKER7");
  }
  if (exitWhenDone) return;
  while (running) {
    showPrompt();
    running = runCommand(readLine());
  }
}

}  // namespace quirk
