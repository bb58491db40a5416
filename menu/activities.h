#pragma once

#include <array>
#include <string_view>

namespace quirk {

// The disk's activities in menu order. A title's first letter is its hotkey; the menu
// chains to the program for it, whose stand-in shows the title. One row here is one
// menu item, and the Exit item comes after the last.
struct Activity {
  std::string_view title;
  std::string_view program;
};

inline constexpr std::array kActivities = {
    Activity{"Pendulum", "p1"},
    Activity{"Optics", "p2"},
    Activity{"Rocket Sled", "p3"},
    Activity{"Kite Flight", "p4"},
};

}  // namespace quirk
