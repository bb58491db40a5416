#pragma once

namespace quirk {

class Runtime;

// The menu's key tone: 1000 Hz for one tick from every caller, silent (but just as
// long) when the sound setting is 0. Its length is counted in fiftieths of a tick.
class FeedbackBeep final {
 public:
  static constexpr double kFiftiethsPerTick = 50;

  FeedbackBeep(Runtime& rt, const float& sound) : rt_(rt), sound_(sound) {}
  void operator()(float frequencyHz, float lengthFiftiethTicks) const;

 private:
  Runtime& rt_;
  const float& sound_;
};

}  // namespace quirk
