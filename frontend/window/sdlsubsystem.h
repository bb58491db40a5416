#pragma once

#include <SDL.h>

namespace quirk {

// The window and the speaker each hold an SDL subsystem of their own; whichever lets
// go last also frees what SDL keeps for itself (hints, the event queue).
inline void releaseSdlSubsystem(Uint32 subsystem) {
  SDL_QuitSubSystem(subsystem);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace quirk
