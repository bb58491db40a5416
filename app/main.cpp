#include <string>
#include <vector>

#include "app/boot.h"

int main(int argc, char** argv) { return quirk::quirkMain(std::vector<std::string>(argv + 1, argv + argc)); }
