/* The least an SDL window costs: a 1280x960 window (quirk's start size on a 1280x1024
   screen) filled through its own surface, with no renderer and no OpenGL. The anchor of
   bench/window-memory.sh. */
#include <SDL.h>

static void paint(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == NULL) return;
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0, 0, 170));
  SDL_UpdateWindowSurface(window);
}

int main(void) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("anchor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
  if (window == NULL) return 1;
  paint(window);
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    if (event.type == SDL_WINDOWEVENT) paint(window);
  }
  SDL_Quit();
  return 0;
}
