/*
 * Copies the built-in icon pixels into a new SDL surface, which the caller owns and must free.
 */
#include "frontend/window/icon.h"

#include <cstring>

namespace quirk {

SDL_Surface* makeWindowIcon() {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kWindowIconSize, kWindowIconSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return nullptr;
  for (int y = 0; y < kWindowIconSize; ++y) {
    // Rows go one at a time because the surface's pitch may exceed their 64 * 4 = 256 bytes.
    std::memcpy(static_cast<Uint8*>(icon->pixels) + static_cast<std::size_t>(y) * icon->pitch,
                &kWindowIconPixels[static_cast<std::size_t>(y) * kWindowIconSize * 4], kWindowIconSize * 4);
  }
  return icon;
}

}  // namespace quirk
