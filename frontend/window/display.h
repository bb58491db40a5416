#pragma once

#include <SDL.h>

namespace quirk {

// What the window needs to know of the display beyond what SDL says.

// Whether OpenGL in this window would run on a GPU: a local X server that offers direct
// rendering (DRI3, DRI2 or NVIDIA's own), or under Wayland a render node the process can
// open. Without one, OpenGL is a software rasteriser that alone is several times the
// size of the machine. SDL_RENDER_DRIVER, when set, is the user's choice and wins.
bool gpuRendering(SDL_Window* window);

// From now on neither an X server that goes away nor an X error about the window ends
// the process, as Xlib would: displayLost() turns true instead, as it does when another
// client destroys the window, and the machine can power off and write its files.
void guardDisplay(SDL_Window* window);
bool displayLost();

}  // namespace quirk
