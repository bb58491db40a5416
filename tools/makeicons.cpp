// Draws quirk's icon from the splash's own rocket badge: the programs run on a headless
// machine until the splash is drawn, the badge is cut out of the screen, its panel made
// transparent, and it is shown at 4:3 (each pixel 1.2 times as tall as wide) in square
// icons of several sizes, plus an SVG of its pixels as rectangles, and the window's own
// 64-pixel icon as a C++ table. All are kept in the source tree, so a change to the
// programs rebuilds none of them; a test checks them against the splash.
//
//   make-icons DIR TABLE          writes DIR/quirk-N.png for each size, DIR/quirk.svg and
//                                 the window's table TABLE (frontend/window/iconpixels.cpp)
//   make-icons --check DIR TABLE  says whether they are what it would write
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/programs.h"
#include "frontend/files/png.h"
#include "frontend/headless/headless.h"
#include "machine/machine.h"
#include "tests/support/setupdat.h"

namespace quirk {
namespace {

// The emblem and its shadow on the splash, in the machine's pixels: the octagon from
// (42, 57) to (98, 113) and its shadow 4 pixels down and to the left.
constexpr int kBadgeLeft = 38;
constexpr int kBadgeTop = 57;
constexpr int kBadgeWidth = 61;
constexpr int kBadgeHeight = 61;
constexpr double kPixelAspect = 1.2;  // 320x200 shown at 4:3

constexpr auto kSizes = std::to_array({16, 32, 48, 64, 128, 192, 256, 512});
constexpr int kTableSize = 64;

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

using Badge = std::array<Rgba, kBadgeWidth * kBadgeHeight>;

// The splash as the EGA shows it, from the programs themselves.
Frame splash() {
  char pattern[] = "/tmp/quirk-icons-XXXXXX";
  const char* folder = ::mkdtemp(pattern);
  if (folder == nullptr) throw std::runtime_error("cannot make a scratch disk");
  const std::filesystem::path disk = folder;
  std::ofstream(disk / "setup.dat", std::ios::binary) << test::defaultSetupDat();
  MachineConfig config;
  config.disk = disk;
  config.keys = KeyScript::parse("x");  // past the notice; the script ends at the drawn splash
  HeadlessFrontEnd frontEnd;
  Frame frame{};
  {
    Machine machine(config, frontEnd);
    runToPowerOff(machine, std::string("PICKER7"), true);
    machine.screen().render(frame);
  }
  std::filesystem::remove_all(disk);
  return frame;
}

// The badge with the panel about it made transparent: every pixel of the panel's
// colour reached from the edge of the cut without crossing another colour.
Badge cutBadge(const Frame& frame) {
  Badge badge{};
  for (int y = 0; y < kBadgeHeight; ++y) {
    for (int x = 0; x < kBadgeWidth; ++x) {
      const Rgb& pixel = frame[(kBadgeTop + y) * kWidth + kBadgeLeft + x];
      badge[y * kBadgeWidth + x] = {pixel.r, pixel.g, pixel.b, 255};
    }
  }
  const Rgba panel = badge[0];
  const auto isPanel = [&](const Rgba& p) { return p.a == 255 && p.r == panel.r && p.g == panel.g && p.b == panel.b; };
  std::vector<int> todo;
  for (int x = 0; x < kBadgeWidth; ++x) todo.insert(todo.end(), {x, (kBadgeHeight - 1) * kBadgeWidth + x});
  for (int y = 0; y < kBadgeHeight; ++y) todo.insert(todo.end(), {y * kBadgeWidth, y * kBadgeWidth + kBadgeWidth - 1});
  while (!todo.empty()) {
    const int at = todo.back();
    todo.pop_back();
    if (!isPanel(badge[at])) continue;
    badge[at] = {};
    const int x = at % kBadgeWidth;
    const int y = at / kBadgeWidth;
    if (x > 0) todo.push_back(at - 1);
    if (x + 1 < kBadgeWidth) todo.push_back(at + 1);
    if (y > 0) todo.push_back(at - kBadgeWidth);
    if (y + 1 < kBadgeHeight) todo.push_back(at + kBadgeWidth);
  }
  return badge;
}

double overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// The badge in a size x size square, 4:3 kept and centred: each icon pixel the average
// of the badge's pixels under it, weighted by how much of it they cover.
std::vector<std::uint8_t> icon(const Badge& badge, int size) {
  const double shownHeight = kBadgeHeight * kPixelAspect;
  const double scale = size / shownHeight;  // icon pixels per badge pixel width
  const double left = (size - kBadgeWidth * scale) / 2;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      double r = 0, g = 0, b = 0, a = 0;
      const double x0 = (ox - left) / scale, x1 = (ox + 1 - left) / scale;
      const double y0 = oy / scale / kPixelAspect, y1 = (oy + 1) / scale / kPixelAspect;
      for (int by = std::max(0, int(y0)); by < std::min(kBadgeHeight, int(std::ceil(y1))); ++by) {
        for (int bx = std::max(0, int(std::floor(x0))); bx < std::min(kBadgeWidth, int(std::ceil(x1))); ++bx) {
          const double weight = overlap(x0, x1, bx, bx + 1) * overlap(y0, y1, by, by + 1);
          const Rgba& p = badge[by * kBadgeWidth + bx];
          const double alpha = weight * p.a / 255.0;
          r += alpha * p.r;
          g += alpha * p.g;
          b += alpha * p.b;
          a += alpha;
        }
      }
      const double area = (x1 - x0) * (y1 - y0);
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(oy) * size + ox) * 4];
      if (a > 0) {
        out[0] = static_cast<std::uint8_t>(std::lround(r / a));
        out[1] = static_cast<std::uint8_t>(std::lround(g / a));
        out[2] = static_cast<std::uint8_t>(std::lround(b / a));
        out[3] = static_cast<std::uint8_t>(std::lround(std::min(1.0, a / area) * 255));
      }
    }
  }
  return rgba;
}

std::string hex(const Rgba& p) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", p.r, p.g, p.b);
  return text;
}

// The badge's pixels as rectangles, one for each run of a colour along a row, 1.2 tall;
// one path for each colour, so that rows of a colour join without seams.
std::string svg(const Badge& badge) {
  const double side = kBadgeHeight * kPixelAspect;
  const double left = (side - kBadgeWidth) / 2;
  std::map<std::string, std::ostringstream> paths;
  std::vector<std::string> order;
  for (int y = 0; y < kBadgeHeight; ++y) {
    for (int x = 0; x < kBadgeWidth;) {
      const Rgba& p = badge[y * kBadgeWidth + x];
      int end = x + 1;
      while (end < kBadgeWidth && badge[y * kBadgeWidth + end].a == p.a &&
             hex(badge[y * kBadgeWidth + end]) == hex(p)) {
        ++end;
      }
      if (p.a != 0) {
        const std::string colour = hex(p);
        if (paths.count(colour) == 0) order.push_back(colour);
        paths[colour] << 'M' << left + x << ' ' << y * kPixelAspect << 'h' << end - x << 'v' << kPixelAspect << 'h'
                      << x - end << 'z';
      }
      x = end;
    }
  }
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << side << ' ' << side
      << "\" width=\"256\" height=\"256\" shape-rendering=\"crispEdges\">\n"
      << "<title>Quirkomatics</title>\n";
  for (const std::string& colour : order)
    out << "<path fill=\"" << colour << "\" d=\"" << paths[colour].str() << "\"/>\n";
  out << "</svg>\n";
  return out.str();
}

std::string table(const Badge& badge) {
  const std::vector<std::uint8_t> pixels = icon(badge, kTableSize);
  std::ostringstream out;
  out << "// The window's icon, drawn from the splash's badge by tools/makeicons.cpp, which\n"
      << "// draws it again with the icons (make-icons data/icons frontend/window/iconpixels.cpp);\n"
      << "// the IconsAreTheSplashBadge test checks it. Not to be edited by hand.\n"
      << "#include \"frontend/window/icon.h\"\n\nnamespace quirk {\n\n"
      << "// clang-format off\n"
      << "const std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4> kWindowIconPixels = {\n";
  for (std::size_t i = 0; i < pixels.size(); ++i) out << int(pixels[i]) << (i % 16 == 15 ? ",\n" : ",");
  out << "};\n// clang-format on\n\n}  // namespace quirk\n";
  return out.str();
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The RGBA pixels of a PNG file; empty when it cannot be read.
std::vector<std::uint8_t> readPng(const std::filesystem::path& path, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  if (!read || int(image.width) != size || int(image.height) != size) return {};
  return pixels;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int run(const std::vector<std::string>& args) {
  const bool check = !args.empty() && args[0] == "--check";
  if (args.size() != (check ? 3u : 2u) || (!check && args[0].rfind("--", 0) == 0)) {
    std::cerr << "usage: make-icons [--check] DIR TABLE\n";
    return 2;
  }
  const std::filesystem::path folder = args[check ? 1 : 0];
  const std::filesystem::path tablePath = args[check ? 2 : 1];
  const Badge badge = cutBadge(splash());
  if (check) {
    bool same = slurp(folder / "quirk.svg") == svg(badge) && slurp(tablePath) == table(badge);
    for (int size : kSizes) {
      same = same && readPng(folder / ("quirk-" + std::to_string(size) + ".png"), size) == icon(badge, size);
    }
    if (same) return 0;
    std::cerr << "make-icons: the icons in " << folder.string() << " or " << tablePath.string()
              << " are not the splash's badge; run make-icons " << folder.string() << " " << tablePath.string()
              << " and commit them\n";
    return 1;
  }
  std::filesystem::create_directories(folder);
  for (int size : kSizes) {
    const std::vector<std::uint8_t> pixels = icon(badge, size);
    write(folder / ("quirk-" + std::to_string(size) + ".png"), encodePng(size, size, true, pixels.data()));
  }
  write(folder / "quirk.svg", svg(badge));
  write(tablePath, table(badge));
  return 0;
}

}  // namespace
}  // namespace quirk

int main(int argc, char** argv) {
  try {
    return quirk::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "make-icons: " << error.what() << "\n";
    return 1;
  }
}
