#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "machine/biosoffsets.h"

namespace quirk {

enum class Adapter { ega, cga, hercules };

// The 256 bytes of the BIOS data area at segment 0040h that the programs can reach.
class BiosData final {
 public:
  explicit BiosData(Adapter adapter = Adapter::ega);

  std::uint8_t peek(int offset) const { return bytes_[offset & 0xFF]; }
  void poke(int offset, int value);

  bool capsLock() const { return (peek(bios::kKeyboardFlags) & bios::kCapsLockBit) != 0; }

  // Called with the new state whenever the Caps Lock bit changes.
  void onCapsChange(std::function<void(bool)> listener) { capsListener_ = std::move(listener); }

 private:
  std::array<std::uint8_t, 256> bytes_{};
  std::function<void(bool)> capsListener_;
};

}  // namespace quirk
