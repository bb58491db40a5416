#pragma once

#include <string>

namespace quirk::test {

// A setup.dat as setup writes it, one value a line in file order. By default what setup
// writes on an EGA when every question is answered with Enter: monitor 2, sound on,
// highlight colour 14, drive "A:", flag 1, no mouse, US units. A test names only the
// values it changes: SetupDat{.sound = "0"}.text().
struct SetupDat {
  std::string monitor = "2";
  std::string sound = "1";
  std::string highlightColor = "14";
  std::string driveSpec = "\"A:\"";
  std::string extraFlag = "1";
  std::string mouse = "0";
  std::string metric = "0";

  std::string text() const { return firstLines(7); }

  // A file that ends early: the first lines only, each with its CR LF.
  std::string firstLines(int count) const {
    std::string out;
    for (const std::string* line : {&monitor, &sound, &highlightColor, &driveSpec, &extraFlag, &mouse, &metric}) {
      if (count-- <= 0) break;
      out += *line + "\r\n";
    }
    return out;
  }
};

// The default file, as above.
inline std::string defaultSetupDat() { return SetupDat{}.text(); }

}  // namespace quirk::test
