#include <string>

#include "common/runtime.h"
#include "setup/setupstate.h"

namespace quirk {
namespace {

// Code page 437 single-line box characters.
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kVertical = static_cast<char>(179);

std::string rule(int left, int right) {
  std::string line(40, kHorizontal);
  line.front() = static_cast<char>(left);
  line.back() = static_cast<char>(right);
  return line;
}

}  // namespace

// Every write is putText, so the last cell of row 25 scrolls nothing.
void drawSetupFrame(Setup& setup) {
  Runtime& rt = setup.rt;
  const int background = setup.backgroundColor;

  rt.setColors(12, background);
  rt.clearScreen();

  rt.locate(1, 1);
  rt.putText(rule(218, 191));
  for (int row = 2; row <= 24; ++row) {
    rt.locate(row, 1);
    rt.putText(std::string(1, kVertical));
    rt.locate(row, 40);
    rt.putText(std::string(1, kVertical));
  }
  // The tees under the title replace the side lines of row 3.
  rt.locate(3, 1);
  rt.putText(rule(195, 180));
  rt.locate(25, 1);
  rt.putText(rule(192, 217));

  rt.setColors(11, background);
  rt.locate(2, setup.titleColumn);
  rt.putText("Setup:");
  rt.setColors(14, background);
  rt.locate(2, setup.titleColumn + 7);
  rt.putText(std::string_view(setup.setupTitle).substr(7));
}

}  // namespace quirk
