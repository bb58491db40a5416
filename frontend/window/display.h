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

// The descriptor of the window's connection to its display server, readable when the
// server has something for the window, for a wait that also watches descriptors of its
// own; -1 where SDL alone can wait for the display (any server but X).
int displayConnectionFd(SDL_Window* window);

// Takes the window off the screen without waiting for the server to say it has: a wait
// for a server that is going away may never end.
void hideWithoutWaiting(SDL_Window* window);

}  // namespace quirk
