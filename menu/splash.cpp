#include "common/runtime.h"
#include "menu/logo.h"
#include "menu/picker7.h"

namespace quirk {
namespace {

constexpr SplashColors kFourColorSplash{0, 2, 3, 1, 2, 3, 3, 2};
constexpr SplashColors kSixteenColorSplash{0, 12, 15, 9, 14, 15, 7, 14};

constexpr int kBandOutlines = 20;

// The text under the panel; the ring goes about its first letter. From column 8 it ends
// by column 37, clear of the band.
constexpr std::string_view kRightsLine = "c  1994 Quirkworks Learning";

int randomColor(Runtime& rt, double colorCount) { return static_cast<int>(rt.randomUnit() * colorCount); }

void drawBandOutline(Runtime& rt, int i, double colorCount) {
  rt.drawBox(i, i, 319 - i, 199 - i, randomColor(rt, colorCount), false);
}

// Until the clock ticks. The clock starts again from 0 at midnight, which counts as a
// tick too: a wait begun in the day's last tick would otherwise never end.
void waitForTick(Runtime& rt) {
  const double t0 = rt.timerSeconds();
  for (;;) {
    const double now = rt.timerSeconds();
    if (now >= t0 + 0.001 || now < t0) return;
  }
}

}  // namespace

void showSplash(Menu& menu) {
  Runtime& rt = menu.rt;
  const float monitor = menu.block.monitor;

  // Mode and colours.
  SplashColors colors;
  double colorCount = 0;
  if (monitor == 0 || monitor == 1) {
    rt.setScreenMode(1);
    rt.setColors(0, 1);
    colors = kFourColorSplash;
    colorCount = 4.0;
  } else {
    rt.setScreenMode(7);
    rt.setColors(1, 0);
    colors = kSixteenColorSplash;
    colorCount = 16.0;
  }
  rt.clearScreen();

  // Border band, outermost outline first.
  for (int i = 0; i < kBandOutlines; ++i) drawBandOutline(rt, i, colorCount);

  // Texts. Only an EGA gets its own text colours; other values keep the mode's.
  if (monitor == 2) rt.setColors(colors.c5, 0);
  rt.locate(5, 8);
  rt.putLine("Another Fine Product From");
  if (monitor == 2) rt.setColors(11, 0);
  rt.locate(20, 8);
  rt.putLine(kRightsLine);

  // The ring about the c of the rights line.
  rt.drawCircle(58, 156, 7, colors.c5);

  // Panel and logo.
  rt.drawBox(34, 52, 285, 128, colors.c3, true);
  rt.drawBox(33, 51, 286, 129, colors.c4, false);
  drawLogo(rt, colors);

  // Ripple the band outward, one outline a tick, until a key; keys pressed while the
  // splash was drawn do not count.
  rt.drainKeys();
  while (rt.readKey().empty()) {
    for (int i = kBandOutlines - 1; i >= 0; --i) {
      drawBandOutline(rt, i, colorCount);
      waitForTick(rt);
    }
  }
  menu.beep(1000, 50);
}

}  // namespace quirk
