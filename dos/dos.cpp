#include "dos/dos.h"

#include <algorithm>
#include <cctype>

#include "machine/keycodes.h"
#include "machine/machine.h"
#include "machine/text.h"

namespace quirk {
namespace {

constexpr std::string_view kBatchFile = "go.bat";
constexpr std::string_view kRunner = "COMMAND";  // as a fatal report names the prompt
constexpr int kTextFg = 7;
constexpr int kTextBg = 0;
constexpr std::size_t kLongestLine = 120;

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  return std::string(text.substr(begin, end - begin));
}

// The first word of a command line, in capitals: what names the command.
std::string commandWord(std::string_view command) { return toUpper(command.substr(0, command.find(' '))); }

}  // namespace

std::vector<std::string> textLines(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    lines.emplace_back(text.substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n' && (at == end || text[end] == '\r')) ++at;
  }
  return lines;
}

// Text of the command interpreter's own, always from the start of a row.
void Dos::writeOnNewRow(std::string_view text, bool endRow) {
  Screen& screen = machine_.screen();
  if (screen.cursorColumn() > 1) screen.newLine(kTextFg, kTextBg);
  screen.putText(text, kTextFg, kTextBg);
  if (endRow) screen.newLine(kTextFg, kTextBg);
}

void Dos::say(std::string_view text) { writeOnNewRow(text, true); }

void Dos::showPrompt() { writeOnNewRow("A>", false); }

void Dos::clearScreen() { machine_.screen().clear(kTextFg, kTextBg); }

AfterCommand Dos::runCommand(std::string_view line) {
  const std::string command = trim(line);
  if (command.empty()) return AfterCommand::carryOn;
  machine_.trace("run " + traceValue(command));
  const std::string word = commandWord(command);
  const auto known = std::find_if(commands_.begin(), commands_.end(),
                                  [&word](const Command& c) { return c.atPrompt && toUpper(c.name) == word; });
  if (known == commands_.end()) {
    say("Bad command or file name");
    return AfterCommand::carryOn;
  }
  if (known->program != nullptr) {
    machine_.runProgram(known->name);
    return AfterCommand::carryOn;
  }
  return known->builtin(*this, trim(std::string_view(command).substr(word.size())));
}

AfterCommand Dos::runBatch() {
  if (inBatch_) {
    // A batch file that names a batch file hands over to it and does not come back, so
    // go.bat naming GO starts again from its top: a loop, not a recursion that a long
    // enough run would overflow.
    machine_.batchHandover();
    handedOver_ = true;
    return AfterCommand::carryOn;
  }
  inBatch_ = true;
  AfterCommand after = AfterCommand::carryOn;
  bool again = true;
  while (again && after == AfterCommand::carryOn) {
    const std::optional<std::string> text = machine_.disk().read(kBatchFile);
    if (!text) {
      say("Bad command or file name");
      break;
    }
    for (const std::string& line : textLines(*text)) {
      machine_.serviceHost();  // a closed window or Ctrl-C stops even a batch that loops
      machine_.countRun(kRunner);
      after = runCommand(line);
      if (after == AfterCommand::exit || handedOver_) break;
    }
    again = handedOver_;
    handedOver_ = false;
  }
  inBatch_ = false;
  return after;
}

std::string Dos::readLine() {
  Screen& screen = machine_.screen();
  screen.setCursorVisible(true);
  std::string line;
  for (;;) {
    const char c = keyCharacter(machine_.waitKey());
    if (c == key::kEnter) break;
    if (c == key::kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        // From the first column back to the last of the row above, where the line wrapped.
        int row = screen.cursorRow();
        int column = screen.cursorColumn() - 1;
        if (column < 1) {
          row -= 1;
          column = kColumns;
        }
        screen.locate(row, column);
        screen.putText(" ", kTextFg, kTextBg);
        screen.locate(row, column);
      }
      continue;
    }
    if (c == key::kEsc) {
      // As DOS cancels a line: a backslash, a new row, and the typing starts again.
      line.clear();
      screen.putText("\\", kTextFg, kTextBg);
      screen.newLine(kTextFg, kTextBg);
      continue;
    }
    // Scan codes and control keys type nothing.
    if (static_cast<unsigned char>(c) < 32 || line.size() >= kLongestLine) continue;
    line += c;
    screen.putText(std::string_view(&c, 1), kTextFg, kTextBg);
  }
  screen.setCursorVisible(false);
  screen.newLine(kTextFg, kTextBg);
  return line;
}

void Dos::boot(const std::optional<std::string>& command, bool exitWhenDone) {
  AfterCommand after = AfterCommand::carryOn;
  machine_.typeEarlyKeys();  // type-ahead lands right after the command is typed
  if (command) {
    after = runCommand(*command);
  } else {
    after = runCommand(machine_.disk().exists(kBatchFile) ? "GO" : "PICKER7");
  }
  if (exitWhenDone) return;
  while (after == AfterCommand::carryOn) {
    showPrompt();
    after = runCommand(readLine());
  }
}

}  // namespace quirk
