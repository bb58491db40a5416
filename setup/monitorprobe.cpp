#include "setup/monitorprobe.h"

#include "common/biosdata.h"
#include "common/runtime.h"

namespace quirk {

int monitorProbe(Runtime& rt) {
  if (rt.biosPeek(bios::kEgaInfo) != 0) return 2;
  // The whole equipment byte, not its video bits: only exactly 10h or 20h means CGA,
  // so 30h and 21h both give Hercules.
  const int equipment = rt.biosPeek(bios::kEquipment);
  return equipment == 0x10 || equipment == 0x20 ? 1 : 0;
}

}  // namespace quirk
