#pragma once

#include <cstdint>

namespace quirk::bios {

// Offsets in the BIOS data area (segment 0040h) that the programs reach, and the bit
// they change.
constexpr int kEquipment = 0x10;
constexpr int kKeyboardFlags = 0x17;
constexpr int kEgaInfo = 0x87;
constexpr std::uint8_t kCapsLockBit = 0x40;

}  // namespace quirk::bios
