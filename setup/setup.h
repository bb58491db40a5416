#pragma once

namespace quirk {

class Runtime;

// The program entry of setup: asks the questions, writes SETUP.dat and go.bat on a
// confirmed setup, and ends. It never starts the menu itself.
void setupProgram(Runtime& rt);

}  // namespace quirk
