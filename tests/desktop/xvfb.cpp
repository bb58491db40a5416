#include "tests/desktop/xvfb.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quirk::test {
namespace {

constexpr int kTries = 3;
// Away from the numbers a desktop and xvfb-run take; spread by process so that test
// binaries run side by side seldom reach for the same one.
constexpr int kFirstDisplay = 100;
constexpr int kDisplaySpread = 400;

std::filesystem::path socketPath(int displayNumber) { return "/tmp/.X11-unix/X" + std::to_string(displayNumber); }

bool displayTaken(int displayNumber) {
  std::error_code ec;
  return std::filesystem::exists(socketPath(displayNumber), ec) ||
         std::filesystem::exists("/tmp/.X" + std::to_string(displayNumber) + "-lock", ec);
}

// The process that holds the display's lock file: ours, or another test's that took the
// number first (its socket would otherwise pass for ours).
pid_t lockHolder(int displayNumber) {
  std::ifstream lock("/tmp/.X" + std::to_string(displayNumber) + "-lock");
  long pid = 0;
  lock >> pid;
  return static_cast<pid_t>(pid);
}

}  // namespace

Xvfb::Xvfb(const std::string& screen) {
  int candidate = kFirstDisplay + static_cast<int>(::getpid() % kDisplaySpread);
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    while (displayTaken(candidate)) ++candidate;
    if (tryStart(candidate, screen)) return;
    ++candidate;
  }
}

Xvfb::~Xvfb() {
  if (server_) server_->stop();
}

bool Xvfb::tryStart(int displayNumber, const std::string& screen) {
  const std::string display = ":" + std::to_string(displayNumber);
  // No reset when the last client goes: the tests' short-lived xwininfo and xwd would
  // otherwise have the server reset under a quirk that is just connecting.
  auto server = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
      std::vector<EnvChange>{}, logs_.path() / ("xvfb" + std::to_string(displayNumber) + ".log"));
  // Ready once it listens on its socket; a server that exits has lost the number or failed.
  const bool listening = waitUntil(
      [&] {
        std::error_code ec;
        return !server->running() ||
               (std::filesystem::exists(socketPath(displayNumber), ec) && lockHolder(displayNumber) == server->pid());
      },
      std::chrono::seconds(10));
  if (listening && server->running()) {
    server_ = std::move(server);
    display_ = display;
    return true;
  }
  failure_ += "Xvfb " + display + (listening ? " exited: " : " did not listen within 10 s: ") + server->output() + "\n";
  server->stop();
  return false;
}

}  // namespace quirk::test
