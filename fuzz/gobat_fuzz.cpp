// The batch runner, with whatever bytes go.bat holds: GO runs each line, every run
// ends (the key script is empty, so the first wait for a key powers off), nothing goes
// wrong in memory, and every trace line is one event.
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "tests/support/setupdat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quirk;
  static const fuzz::ScratchFolder folder;
  folder.clear();
  folder.write("setup.dat", test::defaultSetupDat());
  folder.write("go.bat", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::checkTrace(fuzz::bootTraced(folder, MachineConfig{}, std::string("GO"), true));
  return 0;
}
