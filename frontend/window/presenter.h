#pragma once

#include <SDL.h>

#include <memory>

#include "frontend/host/picturefit.h"
#include "machine/screen.h"

namespace quirk {

// Puts the machine's picture into the window, at pictureRect() of the drawable for its
// fit (whole scales, or filling it by nearest neighbour), black about it.
//
// The first draw() paints the whole frame; later ones only the bands changed() has
// marked since, until invalidate() says the window's contents may have gone (exposed,
// resized, full screen switched) and the next draw() paints it all again.
// deviceReset() says the renderer lost its textures as well.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Bands of the frame that changed since the last draw.
  virtual void changed(const Bands& bands) = 0;
  virtual void draw(const ColorFrame& frame) = 0;
  virtual void invalidate() = 0;
  virtual void deviceReset() = 0;
  // The drawable's size in pixels; false when there is none to draw into.
  virtual bool outputSize(int& width, int& height) = 0;
};

// Draws with SDL's renderer (OpenGL on a GPU, or whatever SDL_RENDER_DRIVER names);
// nullptr when none can be made.
std::unique_ptr<Presenter> makeRendererPresenter(SDL_Window* window, PictureFit fit);

// Draws into the window's own surface, scaled on the CPU: no OpenGL is loaded, which
// without a GPU would mean a software rasteriser several times the size of the machine.
// Only the changed parts of the picture are drawn again. nullptr when the window has
// no surface.
std::unique_ptr<Presenter> makeSurfacePresenter(SDL_Window* window, PictureFit fit);

}  // namespace quirk
