/*
 * Seeds the BIOS bytes for the chosen adapter and reports Caps Lock changes caused by later
 * writes.
 */
#include "machine/bios.h"

namespace quirk {

BiosData::BiosData(Adapter adapter) {
  switch (adapter) {
    case Adapter::ega:
      bytes_[bios::kEgaInfo] = 96;
      break;
    case Adapter::cga:
      bytes_[bios::kEquipment] = 32;
      break;
    case Adapter::hercules:
      bytes_[bios::kEquipment] = 48;
      break;
  }
}

void BiosData::poke(int offset, int value) {
  const bool before = capsLock();
  // Offsets wrap at 256, so 0x117 also reaches the keyboard flags at 0x17.
  bytes_[offset & 0xFF] = static_cast<std::uint8_t>(value & 0xFF);
  const bool after = capsLock();
  if (before != after && capsListener_) capsListener_(after);
}

}  // namespace quirk
