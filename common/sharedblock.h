#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/chain.h"

namespace quirk {

// The 26 bytes that the menu and the activity programs keep across chaining, in this
// fixed layout (reals are IEEE single precision, little-endian):
//   0 lastChoice (real)   4 monitor (real)     8 sound (real)   12 highlightColor (int16)
//  14 driveSpec (int16 length, int16 location of the text carried with the block)
//  18 extraFlag (real)   22 metric (real)
struct SharedBlock {
  static constexpr std::size_t kSize = 26;

  float lastChoice = 0;
  float monitor = 0;
  float sound = 0;
  std::int16_t highlightColor = 0;
  std::string driveSpec;
  float extraFlag = 0;
  float metric = 0;

  bool operator==(const SharedBlock&) const = default;

  std::array<std::uint8_t, kSize> encodeBytes() const;
  ChainData encode() const;
  // Any bytes decode: a reference past the carried text gives what text there is, and
  // a short block reads as zeros beyond its end.
  static SharedBlock decode(const ChainData& data);
  // As the trace shows it: lastChoice=3 monitor=2 sound=1 ... metric=0
  std::string describe() const;
};

}  // namespace quirk
