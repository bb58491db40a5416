// Key scripts: any text parses or is refused with KeyScriptError, and what parses is
// sound. A short script is then typed at the prompt (after a CLS, which starts no
// program) of a machine on a disk with settings, so the keys reach the prompt, the menu
// and setup as a user's would.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "machine/keyscript.h"
#include "tests/support/setupdat.h"

namespace {

// Enough to go anywhere on the disk, short enough for thousands of runs a second.
constexpr std::size_t kMaxKeysRun = 64;
constexpr double kMaxPauseRun = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quirk;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  KeyScript script;
  try {
    script = KeyScript::parse(text);
  } catch (const KeyScriptError&) {
    return 0;
  }
  double pauses = script.trailingPauseTicks;
  FUZZ_CHECK(std::isfinite(pauses) && pauses >= 0);
  for (const ScriptedKey& key : script.keys) {
    FUZZ_CHECK(std::isfinite(key.pauseTicks) && key.pauseTicks >= 0);
    pauses += key.pauseTicks;
  }
  FUZZ_CHECK(script.keys.size() <= size);
  if (script.keys.size() > kMaxKeysRun || pauses > kMaxPauseRun) return 0;

  static const fuzz::ScratchFolder folder;
  folder.clear();
  folder.write("setup.dat", test::defaultSetupDat());
  MachineConfig config;
  config.keys = script;
  fuzz::checkTrace(fuzz::bootTraced(folder, config, std::string("CLS"), false));
  return 0;
}
