#pragma once

#include <string>
#include <vector>

namespace quirk {

// The whole quirk command: parses the options, picks the front end, runs the machine
// to power-off and writes the files asked for. Returns the exit status.
int quirkMain(const std::vector<std::string>& args);

}  // namespace quirk
