#include "frontend/window/presenter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "frontend/window/picture.h"

namespace quirk {
namespace {

static_assert(sizeof(Rgb) == 3, "a Frame uploads as packed RGB24");

class RendererPresenter final : public Presenter {
 public:
  RendererPresenter(SDL_Renderer* renderer, PictureFit fit) : renderer_(renderer), fit_(fit) {}
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;
  ~RendererPresenter() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  bool makeTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (texture_ == nullptr) return false;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
  }

  void changed(const Bands& bands) override {
    for (int y = 0; y < kHeight; ++y) {
      if (bands[y] == 0) continue;
      firstChanged_ = std::min(firstChanged_, y);
      endChanged_ = std::max(endChanged_, y + 1);
    }
  }

  void draw(const ColorFrame& frame) override {
    int width = 0;
    int height = 0;
    if (texture_ == nullptr || !outputSize(width, height)) return;
    upload(frame);
    const SDL_Rect picture = pictureRect(width, height, fit_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
    SDL_RenderPresent(renderer_);
  }

  // The texture keeps the picture, and every draw paints the whole drawable from it;
  // all rows go up again at the next draw, for the price of one upload.
  void invalidate() override {
    firstChanged_ = 0;
    endChanged_ = kHeight;
  }

  void deviceReset() override {
    makeTexture();
    invalidate();
  }

  bool outputSize(int& width, int& height) override {
    // The drawable's own pixels, which a HiDPI display has more of than the window size.
    return SDL_GetRendererOutputSize(renderer_, &width, &height) == 0;
  }

 private:
  // The changed rows, all in one: the texture upload is one copy however many there are.
  void upload(const ColorFrame& frame) {
    if (firstChanged_ >= endChanged_) return;
    const std::size_t first = static_cast<std::size_t>(firstChanged_) * kWidth;
    const std::size_t end = static_cast<std::size_t>(endChanged_) * kWidth;
    const std::array<Rgb, 16>& palette = pcPalette();
    for (std::size_t i = first; i < end; ++i) rgb_[i] = palette[frame[i]];
    const SDL_Rect rows{0, firstChanged_, kWidth, endChanged_ - firstChanged_};
    SDL_UpdateTexture(texture_, &rows, &rgb_[first], kWidth * static_cast<int>(sizeof(Rgb)));
    firstChanged_ = kHeight;
    endChanged_ = 0;
  }

  SDL_Renderer* renderer_;
  PictureFit fit_;
  SDL_Texture* texture_ = nullptr;
  int firstChanged_ = 0;  // rows to upload before the next present
  int endChanged_ = kHeight;
  Frame rgb_{};  // the texture's pixels
};

// The picture is redrawn band by band: a splash outline changes two pixels of every
// row, so whole changed rows would be the whole picture again.
class SurfacePresenter final : public Presenter {
 public:
  SurfacePresenter(SDL_Window* window, PictureFit fit) : window_(window), fit_(fit) {}

  void changed(const Bands& bands) override {
    for (int y = 0; y < kHeight; ++y) dirtyBands_[y] |= bands[y];
  }
  void draw(const ColorFrame& frame) override;
  void invalidate() override { whole_ = true; }
  void deviceReset() override { invalidate(); }
  bool outputSize(int& width, int& height) override {
    SDL_GetWindowSize(window_, &width, &height);
    return width > 0 && height > 0;
  }

 private:
  void layout(const SDL_Surface& surface);
  // Draws the machine's pixels in `source` and says where they went.
  SDL_Rect paint(SDL_Surface& surface, const ColorFrame& frame, const SDL_Rect& source);
  void paintConverted(SDL_Surface& surface, const ColorFrame& frame);

  SDL_Window* window_;
  PictureFit fit_;
  Bands dirtyBands_{};
  bool whole_ = true;
  int surfaceWidth_ = -1;
  int surfaceHeight_ = -1;
  SDL_Rect picture_{};
  std::vector<int> sourceColumns_;
  std::array<int, kWidth + 1> firstColumn_{};  // the picture's first column showing each machine column
  std::array<int, kHeight + 1> firstRow_{};
  std::array<Uint32, 16> surfaceColors_{};  // each PC colour as the surface holds it
  std::vector<Uint32> line_;
};

// Where each machine row and column starts in the picture, for the surface's size.
void SurfacePresenter::layout(const SDL_Surface& surface) {
  surfaceWidth_ = surface.w;
  surfaceHeight_ = surface.h;
  picture_ = pictureRect(surface.w, surface.h, fit_);
  sourceColumns_ = sourceLines(picture_.w, kWidth);
  const std::vector<int> rows = sourceLines(picture_.h, kHeight);
  firstColumn_.fill(picture_.w);
  firstRow_.fill(picture_.h);
  for (int x = picture_.w - 1; x >= 0; --x) firstColumn_[sourceColumns_[x]] = x;
  for (int y = picture_.h - 1; y >= 0; --y) firstRow_[rows[y]] = y;
  line_.resize(static_cast<std::size_t>(picture_.w));
}

SDL_Rect SurfacePresenter::paint(SDL_Surface& surface, const ColorFrame& frame, const SDL_Rect& source) {
  const int left = firstColumn_[source.x];
  const int right = firstColumn_[source.x + source.w];
  for (int y = source.y; y < source.y + source.h; ++y) {
    const std::uint8_t* row = &frame[static_cast<std::size_t>(y) * kWidth];
    for (int x = left; x < right; ++x) line_[x - left] = surfaceColors_[row[sourceColumns_[x]]];
    for (int shown = firstRow_[y]; shown < firstRow_[y + 1]; ++shown) {
      auto* out = static_cast<Uint8*>(surface.pixels) + static_cast<std::size_t>(picture_.y + shown) * surface.pitch;
      std::memcpy(out + static_cast<std::size_t>(picture_.x + left) * sizeof(Uint32), line_.data(),
                  static_cast<std::size_t>(right - left) * sizeof(Uint32));
    }
  }
  return SDL_Rect{picture_.x + left, picture_.y + firstRow_[source.y], right - left,
                  firstRow_[source.y + source.h] - firstRow_[source.y]};
}

// A surface of another depth than 32 bits: SDL converts and scales the whole picture.
void SurfacePresenter::paintConverted(SDL_Surface& surface, const ColorFrame& frame) {
  auto rgb = std::make_unique<Frame>();
  toRgb(frame, *rgb);
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      rgb->data(), kWidth, kHeight, 24, kWidth * static_cast<int>(sizeof(Rgb)), SDL_PIXELFORMAT_RGB24);
  if (source == nullptr) return;
  SDL_Rect picture = picture_;
  SDL_BlitScaled(source, nullptr, &surface, &picture);
  SDL_FreeSurface(source);
}

void SurfacePresenter::draw(const ColorFrame& frame) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
    layout(*surface);
    whole_ = true;
  }
  if (picture_.w <= 0 || picture_.h <= 0) return;
  for (int color = 0; color < 16; ++color) {
    const Rgb rgb = pcPalette()[color];
    surfaceColors_[color] = SDL_MapRGB(surface->format, rgb.r, rgb.g, rgb.b);
  }
  const bool direct = surface->format->BytesPerPixel == sizeof(Uint32);
  if (whole_ || !direct) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (direct && (!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0)) {
      paint(*surface, frame, SDL_Rect{0, 0, kWidth, kHeight});
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      paintConverted(*surface, frame);
    }
    SDL_UpdateWindowSurface(window_);
  } else {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // Rows with the same changed bands make a stripe; each run of bands in it, a rectangle.
    std::vector<SDL_Rect> changed;
    for (int y = 0; y < kHeight;) {
      const BandMask mask = dirtyBands_[y];
      int end = y + 1;
      while (end < kHeight && dirtyBands_[end] == mask) ++end;
      for (int band = 0; band < kBands;) {
        if ((mask >> band & 1) == 0) {
          ++band;
          continue;
        }
        int last = band + 1;
        while (last < kBands && (mask >> last & 1) != 0) ++last;
        changed.push_back(paint(*surface, frame, SDL_Rect{band * kBandWidth, y, (last - band) * kBandWidth, end - y}));
        band = last;
      }
      y = end;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!changed.empty()) SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
  }
  dirtyBands_.fill(0);
  whole_ = false;
}

}  // namespace

std::unique_ptr<Presenter> makeRendererPresenter(SDL_Window* window, PictureFit fit) {
  // No vsync: a present must not hold the machine up while a tone or a tick runs.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) return nullptr;
  auto presenter = std::make_unique<RendererPresenter>(renderer, fit);
  if (!presenter->makeTexture()) return nullptr;
  return presenter;
}

std::unique_ptr<Presenter> makeSurfacePresenter(SDL_Window* window, PictureFit fit) {
  // SDL would otherwise back the surface with an OpenGL texture where it can.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(window) == nullptr) return nullptr;
  return std::make_unique<SurfacePresenter>(window, fit);
}

}  // namespace quirk
