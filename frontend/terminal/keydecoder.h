#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"

namespace quirk {

// Turns the bytes a terminal sends into PC key presses. Time is passed in, so the wait
// that tells a lone Esc from the start of a cursor key's sequence can be tested exactly.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // An ESC with nothing after it for this long is the Esc key.
  static constexpr std::chrono::milliseconds kEscapeWait{25};

  // Takes bytes that arrived at `now` and appends the keys they complete.
  void feed(std::string_view bytes, Clock::time_point now, std::vector<KeyPress>& keys);
  // Appends the keys of a started sequence whose wait ran out by `now`.
  void expire(Clock::time_point now, std::vector<KeyPress>& keys);
  // When a started sequence will count as typed keys, if one is waiting.
  std::optional<Clock::time_point> pendingUntil() const;

 private:
  void decode(std::vector<KeyPress>& keys, bool waitOver);

  std::string pending_;
  Clock::time_point lastByte_{};
};

}  // namespace quirk
