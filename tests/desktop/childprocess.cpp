/*
 * Starts a program with fork and exec, and follows it until its exit status has been collected.
 * reap() is the one place that calls waitpid; running(), waitForExit(), stop() and the destructor
 * go through it, and it stores the result in status_. Once status_ is set, no more signals are
 * sent, because the system may have given the pid to another process.
 */
#include "tests/desktop/childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace quirk::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<EnvChange>& env,
                           const std::filesystem::path& outputPath)
    : outputPath_(outputPath) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // execvp needs a null pointer after the last argument. The other pointers refer to the caller's
  // strings, which the child has as its own copy after the fork.
  args.push_back(nullptr);

  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ != 0) return;  // the parent, or a failed fork (pid -1)

  // The child ends with the test, however the test ends: a test killed for its time
  // leaves no quirk or X server behind.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, no death signal would ever come; a changed parent
  // pid reveals that.
  if (::getppid() != parent) ::_exit(127);
  // The child: output to the file, no stdin, the environment changed, then the program.
  const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  if (out < 0 || in < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  for (const auto& [name, value] : env) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ::execvp(args[0], args.data());
  ::_exit(127);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  reap(true);
}

bool ChildProcess::reap(bool block) {
  if (pid_ <= 0) return true;
  if (status_) return true;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, which counts as not reaped.
  const pid_t got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (got != pid_) return false;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool ChildProcess::running() { return pid_ > 0 && !reap(false); }

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  waitUntil([this] { return reap(false); }, timeout);
  return status_;
}

void ChildProcess::sendSignal(int signalNumber) const {
  if (pid_ > 0 && !status_) ::kill(pid_, signalNumber);
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  sendSignal(SIGTERM);
  // Tests whether there is a status, not its value, so an exit status of 0 also returns here.
  if (waitForExit(grace)) return;
  sendSignal(SIGKILL);
  reap(true);
}

std::string ChildProcess::output() const {
  std::ifstream in(outputPath_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Asked before the clock is checked, so even a zero timeout gets one try.
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quirk::test
