// The terminal's work for the splash without the terminal: a machine on the virtual
// clock runs PICKER7 past the intro notice into the splash for the ticks asked, and every
// present goes through the painter of an 80x25 terminal of 10x20-pixel cells drawing
// block symbols (or sixels or kitty images) with libchafa's matcher; what it writes is
// counted, hashed and dropped. For the benchmarks (bench/terminal-splash-cpu.sh): it
// prints how many cells the symbol cache answered, and the bytes with their FNV-1a hash,
// so that a change to the painter can show it paints the same.
//
//   quirk-splash-paint DISK TICKS [symbols|sixel|kitty]
#include <cstdio>
#include <exception>
#include <string>

#include "app/programs.h"
#include "frontend/terminal/chafamatcher.h"
#include "frontend/terminal/screenpainter.h"
#include "machine/machine.h"

namespace quirk {
namespace {

class PaintingFrontEnd final : public FrontEnd {
 public:
  explicit PaintingFrontEnd(TerminalGraphics graphics)
      : painter_({false, ColorDepth::trueColor, graphics}, {80, 25, 800, 500}, TerminalText{}, makeChafaMatcher) {}

  bool realTime() const override { return false; }
  void present(const Screen& screen) override {
    std::string out;
    painter_.paint(screen, out);
    bytes_ += out.size();
    for (const char c : out) hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  }
  void waitForInput(std::chrono::steady_clock::time_point, InputSink&) override {}

  const ScreenPainter& painter() const { return painter_; }
  unsigned long long bytes() const { return bytes_; }
  unsigned long long hash() const { return hash_; }

 private:
  ScreenPainter painter_;
  unsigned long long bytes_ = 0;
  unsigned long long hash_ = 0xCBF29CE484222325ULL;
};

int run(const std::string& disk, const std::string& ticks, TerminalGraphics graphics) {
  MachineConfig config;
  config.disk = disk;
  config.mute = true;
  config.keys = KeyScript::parse("x{pause " + ticks + "}x");
  PaintingFrontEnd frontEnd(graphics);
  Machine machine(config, frontEnd);
  installPrograms(machine);
  runToPowerOff(machine, "PICKER7", true);
  const SymbolRenderer::Counts& counts = frontEnd.painter().symbolCounts();
  const double hits = counts.changed == 0 ? 0 : 1.0 - static_cast<double>(counts.matched) / counts.changed;
  std::printf("changed=%llu matched=%llu hit_rate=%.4f bytes=%llu fnv=%016llx\n",
              static_cast<unsigned long long>(counts.changed), static_cast<unsigned long long>(counts.matched), hits,
              frontEnd.bytes(), frontEnd.hash());
  return 0;
}

}  // namespace
}  // namespace quirk

int main(int argc, char** argv) {
  const std::string graphics = argc > 3 ? argv[3] : "symbols";
  if (argc < 3 || argc > 4 || (graphics != "symbols" && graphics != "sixel" && graphics != "kitty")) {
    std::fprintf(stderr, "usage: quirk-splash-paint DISK TICKS [symbols|sixel|kitty]\n");
    return 2;
  }
  try {
    return quirk::run(argv[1], argv[2],
                      graphics == "sixel"   ? quirk::TerminalGraphics::sixel
                      : graphics == "kitty" ? quirk::TerminalGraphics::kitty
                                            : quirk::TerminalGraphics::symbols);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quirk-splash-paint: %s\n", error.what());
    return 1;
  }
}
