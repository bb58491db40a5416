#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quirk {

class Runtime;

// The seven values of setup.dat, in file order.
struct Settings {
  float monitor = 0;  // 0 Hercules, 1 CGA, 2 EGA
  float sound = 0;    // 1 on, 0 off
  std::int16_t highlightColor = 0;
  std::string driveSpec;
  float extraFlag = 0;
  float mouse = 0;   // 1 installed, 0 none
  float metric = 0;  // 1 metric, 0 US units
  bool operator==(const Settings&) const = default;
};

// Opens the settings file for reading under the name the program uses for it
// ("setup.dat" in the menu, "SETUP.dat" in setup). False when it cannot be opened:
// the only failure either program catches.
bool openSettings(Runtime& rt, std::string_view name);

// Reads the seven values from the opened file and closes it. A file that ends early or
// holds a value of the wrong form ends the program with a report naming the file and
// line and telling the user to run SETUP or delete the file.
void readSettings(Runtime& rt, Settings& settings);

// Writes the file whole, in the order and forms above, and closes it. A drive
// designator holding a double quote, CR or LF ends the program with a report first.
void writeSettings(Runtime& rt, std::string_view name, const Settings& settings);

}  // namespace quirk
