#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/shell.h"

namespace quirk::test {

// An environment variable for a child: a value sets it, nullopt removes it.
using EnvChange = std::pair<std::string, std::optional<std::string>>;

// A program the test started, with its stdout and stderr in a file. One still running
// when the object goes is killed, so a failed check never leaves a window or a server
// behind; and it is killed when the test's process ends, destructors or not.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::vector<EnvChange>& env,
               const std::filesystem::path& outputPath);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit status once the child has exited; -1 for a death by a signal; nullopt
  // when it is still running after the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  void sendSignal(int signalNumber) const;
  // SIGTERM, then SIGKILL when it has not gone within the grace.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
  // What the child wrote to stdout and stderr so far.
  std::string output() const;

 private:
  bool reap(bool block);

  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path outputPath_;
};

// Polls ready every 20 ms until it holds or the timeout has passed; its last answer.
bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout);

}  // namespace quirk::test
