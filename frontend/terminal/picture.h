#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/terminal/layout.h"
#include "frontend/terminal/terminal.h"
#include "machine/screen.h"

namespace quirk {

// One terminal cell as we draw it: a character in PC colours.
struct TerminalCell {
  char32_t ch = U' ';
  std::uint8_t fg = 0;
  std::uint8_t bg = 0;
  bool operator==(const TerminalCell&) const = default;
};

// The nearest PC colour to an RGB value.
std::uint8_t nearestPcColor(std::uint32_t packedRgb);

// What the painter asks of pictures. The renderer behind it lives in the pictures
// module (quirk-pictures.so), loaded at the first picture, so quirk reaches it only
// through this class: a new call the painter makes is added here.
class PictureDrawer {
 public:
  virtual ~PictureDrawer() = default;

  // The picture in columns x rows cells, row by row.
  virtual std::vector<TerminalCell> symbols(const Frame& frame, int columns, int rows) = 0;

  // One sixel or kitty image covering the layout's cells, to be sent with the cursor at
  // its top-left cell. A kitty image carries the id so it can be deleted later.
  virtual std::string image(const Frame& frame, TerminalGraphics kind, const PictureLayout& layout, int kittyId) = 0;
};

// Draws the 320x200 picture through libchafa, with one thread so the same picture
// always gives the same bytes.
class PictureRenderer final : public PictureDrawer {
 public:
  PictureRenderer();
  ~PictureRenderer() override;
  PictureRenderer(const PictureRenderer&) = delete;
  PictureRenderer& operator=(const PictureRenderer&) = delete;

  std::vector<TerminalCell> symbols(const Frame& frame, int columns, int rows) override;
  std::string image(const Frame& frame, TerminalGraphics kind, const PictureLayout& layout, int kittyId) override;

 private:
  struct Chafa;
  std::unique_ptr<Chafa> chafa_;
};

}  // namespace quirk
