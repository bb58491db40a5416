#pragma once

namespace quirk {

class Runtime;

// Stand-ins for the activity programs, one for each row of the menu's activities from
// 1: each shows its title and the settings it received, and any key chains back to the
// menu with the block unchanged. A number the table has no row for is a fatal error.
void activityProgram(Runtime& rt, int number);

}  // namespace quirk
