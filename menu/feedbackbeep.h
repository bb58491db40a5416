#pragma once

namespace quirk {

class Runtime;

// The menu's key tone: 1000 Hz for one tick from every caller, silent (but just as
// long) when the sound setting is 0. Duration is in fiftieths of a tick.
class FeedbackBeep {
 public:
  FeedbackBeep(Runtime& rt, const float& sound) : rt_(rt), sound_(sound) {}
  void operator()(float frequency, float duration) const;

 private:
  Runtime& rt_;
  const float& sound_;
};

}  // namespace quirk
