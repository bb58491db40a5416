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
  // The last Primary Device Attributes reply (ESC [ ? ... c) met among the keys, once.
  std::optional<std::string> takeDeviceAttributes();

 private:
  void decode(std::vector<KeyPress>& keys, bool waitOver);
  // Drops the bytes of an overlong string up to its end; `bytes` keeps what follows.
  void skipString(std::string_view& bytes);
  void noteReport(std::string_view sequence);

  std::string pending_;
  Clock::time_point lastByte_{};
  bool skippingString_ = false;
  bool skippedEsc_ = false;  // the last byte skipped was ESC, so a backslash ends the string
  std::optional<std::string> deviceAttributes_;
};

}  // namespace quirk
