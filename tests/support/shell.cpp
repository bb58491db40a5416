/*
 * Runs shell command lines through popen, and builds on that, with quoting, to look programs up on
 * PATH.
 */
#include "tests/support/shell.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace quirk::test {

CommandResult runCommand(const std::string& commandLine) {
  CommandResult result;
  std::FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 65536> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), got);
  // The output is read to its end first, so the command cannot block on a full pipe while pclose
  // waits for it.
  const int status = ::pclose(pipe);
  // A shell ended by a signal has no exit status and gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool haveProgram(const std::string& name) {
  return runCommand("command -v " + shellQuoted(name) + " >/dev/null 2>&1").status == 0;
}

}  // namespace quirk::test
