#include "frontend/headless/headless.h"

namespace quirk {
namespace {

// A handler can reach nothing but static data; the machine's polls read the flag.
volatile std::sig_atomic_t gPowerOffSignal = 0;

void onPowerOffSignal(int signalNumber) { gPowerOffSignal = signalNumber; }

}  // namespace

HeadlessFrontEnd::HeadlessFrontEnd(Signals signals) {
  if (signals != Signals::powerOff) return;
  catching_ = true;
  gPowerOffSignal = 0;
  for (std::size_t i = 0; i < std::size(kCaught); ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onPowerOffSignal;
    // The first one asks; should the machine not come to a poll, the next one ends it.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(kCaught[i], &action, &saved_[i]);
    // What the caller ignores stays ignored (nohup).
    if (saved_[i].sa_handler == SIG_IGN) sigaction(kCaught[i], &saved_[i], nullptr);
  }
}

HeadlessFrontEnd::~HeadlessFrontEnd() {
  if (!catching_) return;
  for (std::size_t i = 0; i < std::size(kCaught); ++i) sigaction(kCaught[i], &saved_[i], nullptr);
}

void HeadlessFrontEnd::waitForInput(std::chrono::steady_clock::time_point, InputSink& sink) {
  if (catching_ && gPowerOffSignal != 0) sink.powerOffRequested();
}

}  // namespace quirk
