#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quirk::test {

// A colour as 0xRRGGBB, printed in hex.
struct Colour {
  std::uint32_t rgb = 0;
  bool operator==(const Colour&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Colour& colour);

// An RGB picture, read through ImageMagick so any format it knows will do.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row

  Colour at(int x, int y) const;
};

// The picture in a file (PNG, ...); nullopt when it cannot be read.
std::optional<Picture> readPicture(const std::filesystem::path& path);

// The whole screen of an X display, as xwd takes it.
std::optional<Picture> grabScreen(const std::string& display);

// Where a top-level window is on the screen, in the screen's pixels.
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The window of that exact name on the display, as xwininfo finds it; nullopt while
// there is none.
std::optional<WindowPlace> findWindow(const std::string& display, const std::string& name);

}  // namespace quirk::test
