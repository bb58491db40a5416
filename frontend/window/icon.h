#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace quirk {

// The window's icon: the splash's rocket badge as RGBA rows, drawn by tools/makeicons.cpp
// into iconpixels.cpp.
inline constexpr int kWindowIconSize = 64;
extern const std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4> kWindowIconPixels;

// A surface of its own for SDL_SetWindowIcon; nullptr when SDL cannot make one.
SDL_Surface* makeWindowIcon();

}  // namespace quirk
