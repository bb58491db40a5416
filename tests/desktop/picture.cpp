/*
 * Gets pixels and window positions for the desktop tests by running ImageMagick, xwd and xwininfo
 * as commands and parsing what they print. Image files and screen grabs take the same path:
 * convert writes a PPM to standard output, and one parser checks it and copies out the samples. A
 * tool that fails, or output that does not parse, gives an empty optional, so a caller can simply
 * poll again. Nothing is kept between calls.
 */
#include "tests/desktop/picture.h"

#include <cctype>
#include <iomanip>
#include <sstream>

#include "tests/desktop/childprocess.h"

namespace quirk::test {
namespace {

// A binary PPM (P6) with 8-bit samples, comments allowed in the header.
std::optional<Picture> parsePpm(const std::string& bytes) {
  std::size_t at = 0;
  auto skipSpaceAndComments = [&] {
    while (at < bytes.size()) {
      if (std::isspace(static_cast<unsigned char>(bytes[at])) != 0) {
        ++at;
      } else if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else {
        break;
      }
    }
  };
  // Gives -1 when no digit follows, which the size check below refuses. It stops on the byte right
  // after the last digit.
  auto number = [&]() -> int {
    skipSpaceAndComments();
    int value = -1;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) != 0) {
      value = (value < 0 ? 0 : value * 10) + (bytes[at] - '0');
      ++at;
    }
    return value;
  };
  // Empty or one-byte output fails here too, as compare then sees a shorter string.
  if (bytes.compare(0, 2, "P6") != 0) return std::nullopt;
  at = 2;
  Picture picture;
  picture.width = number();
  picture.height = number();
  const int maxValue = number();
  // A maximum above 255 would mean two bytes a sample, and a lower one would need scaling.
  if (picture.width <= 0 || picture.height <= 0 || maxValue != 255) return std::nullopt;
  ++at;  // the one white space before the samples
  const std::size_t size = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
  if (bytes.size() < at + size) return std::nullopt;
  picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return picture;
}

// The number after a label in xwininfo's report, e.g. "  Width: 960".
std::optional<int> field(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return std::nullopt;
  std::istringstream in(report.substr(at + label.size()));
  int value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Colour& colour) {
  // Formatted in a stream of its own so that hex, upper case and the zero fill do not stick to the
  // caller's stream.
  std::ostringstream hex;
  hex << "0x" << std::hex << std::uppercase << std::setw(6) << std::setfill('0') << colour.rgb;
  return out << hex.str();
}

Colour Picture::at(int x, int y) const {
  // Both coordinates must lie inside the picture, as nothing is checked here. In a picture 320
  // wide, (2,1) is pixel 322, so its red is at byte 966.
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return Colour{(std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]};
}

std::optional<Picture> readPicture(const std::filesystem::path& path) {
  const CommandResult converted = runCommand("convert " + shellQuoted(path.string()) + " ppm:- 2>/dev/null");
  if (converted.status != 0) return std::nullopt;
  return parsePpm(converted.output);
}

std::optional<Picture> grabScreen(const std::string& display) {
  // The pipeline's status is that of convert, which fails in turn when xwd sends it no image.
  const CommandResult converted = runCommand("xwd -root -silent -display " + shellQuoted(display) +
                                             " 2>/dev/null | convert xwd:- ppm:- 2>/dev/null");
  if (converted.status != 0) return std::nullopt;
  return parsePpm(converted.output);
}

std::optional<WindowPlace> findWindow(const std::string& display, const std::string& name) {
  const CommandResult info =
      runCommand("xwininfo -display " + shellQuoted(display) + " -name " + shellQuoted(name) + " 2>/dev/null");
  // A window can exist before it is mapped; until it is viewable it counts as not found.
  if (info.status != 0 || info.output.find("Map State: IsViewable") == std::string::npos) return std::nullopt;
  const auto x = field(info.output, "Absolute upper-left X:");
  const auto y = field(info.output, "Absolute upper-left Y:");
  const auto width = field(info.output, "Width:");
  const auto height = field(info.output, "Height:");
  if (!x || !y || !width || !height) return std::nullopt;
  return WindowPlace{*x, *y, *width, *height};
}

}  // namespace quirk::test
