#pragma once

#include <string>

namespace quirk::test {

struct CommandResult {
  int status = -1;     // the shell's exit status; -1 when it could not run
  std::string output;  // stdout only, bytes as they came
};

// Runs a shell command line and collects its stdout.
CommandResult runCommand(const std::string& commandLine);

// The text quoted for a POSIX shell.
std::string shellQuoted(const std::string& text);

// Whether a program of that name is on PATH.
bool haveProgram(const std::string& name);

}  // namespace quirk::test
