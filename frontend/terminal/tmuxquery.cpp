#include "frontend/terminal/tmuxquery.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <sstream>

extern char** environ;

namespace quirk {

TmuxQuery::TmuxQuery() {
  int pipeFds[2] = {-1, -1};
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::array<char*, 5> argv = {const_cast<char*>("tmux"), const_cast<char*>("display-message"), const_cast<char*>("-p"),
                               const_cast<char*>("#{client_termfeatures}"), nullptr};
  // The job-control signals stay away from it: in our process group, a Ctrl-Z that came
  // while it was being started would stop it before its exec, and us with it, waiting
  // for that exec with every signal held back. So: a group of its own, and those signals
  // blocked in it from the start.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU, SIGINT, SIGQUIT, SIGHUP}) sigaddset(&blocked, signalNumber);
  posix_spawnattr_setsigmask(&attributes, &blocked);
  const int spawned = posix_spawnp(&pid_, "tmux", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(pipeFds[0]);
    return;
  }
  fd_ = pipeFds[0];
}

TmuxQuery::~TmuxQuery() {
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

void TmuxQuery::finish() {
  close(fd_);
  fd_ = -1;
  // It has closed its output, so it is ending; if not quite yet, the destructor waits.
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
}

std::optional<std::string> TmuxQuery::read() {
  if (fd_ < 0) return std::nullopt;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      if (answer_.size() < 4096) answer_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return std::nullopt;
    finish();
    while (!answer_.empty() && (answer_.back() == '\n' || answer_.back() == '\r')) answer_.pop_back();
    return answer_;
  }
}

bool featuresListRgb(const std::string& features) {
  std::istringstream list(features);
  std::string feature;
  while (std::getline(list, feature, ',')) {
    if (feature == "RGB") return true;
  }
  return false;
}

}  // namespace quirk
