#pragma once

namespace quirk {

struct Setup;

// The summary of the stored setup and "Is this correct?". Returns on No, for another
// pass through the questions with this pass's answers. Yes writes SETUP.dat and go.bat
// and ends after the closing message; Esc ends with nothing written.
void confirmation(Setup& setup);

// The LauncherBatch: go.bat, two to six lines by mouse and monitor.
void writeLauncherBatch(Setup& setup);

}  // namespace quirk
