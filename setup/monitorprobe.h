#pragma once

namespace quirk {

class Runtime;

// The MonitorProbe: a guess at the monitor type (0 Hercules, 1 CGA, 2 EGA) from the
// BIOS display bytes, to preselect the monitor question.
int monitorProbe(Runtime& rt);

}  // namespace quirk
