#pragma once

namespace quirk {

struct Setup;

// The ColorPicker: steps highlightColor through the 16 colours against two sample bars.
// Returns on Enter, for the confirmation; Esc leaves through exitSetup.
void colorPicker(Setup& setup);

}  // namespace quirk
