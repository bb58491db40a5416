#pragma once

#include <memory>

#include "machine/frontend.h"

namespace quirk {

// The machine in a web page: the screen on the page's canvas, the browser's keyboard,
// and waits that hand the browser back its thread until a key or the deadline comes.
// The page's script (page.js) is the other half: it owns the canvas, the key queue,
// the timers and the audio graph.
std::unique_ptr<FrontEnd> makeWebFrontEnd();

// Waits for the page to read the disk from the browser's storage into the disk folder,
// which it started to do when the page began: the machine starts on the folder.
void waitForWebDisk();

// The PC speaker through the page's Web Audio graph, which asks this speaker for its
// samples. The graph starts at the first key press, as browsers allow sound only then.
std::unique_ptr<Speaker> makeWebSpeaker();

}  // namespace quirk
