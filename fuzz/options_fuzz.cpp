// The command line: any arguments (the input split at NUL bytes) parse or are refused
// with OptionError, whose message is the one line quirk prints.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Nothing of the user's: no configuration file, and relative paths land here.
  static const quirk::fuzz::ScratchFolder home;
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  if (::chdir(home.path().c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  try {
    quirk::parseOptions(args);
  } catch (const quirk::OptionError& error) {
    const std::string_view message = error.what();
    FUZZ_CHECK(!message.empty());
    FUZZ_CHECK(message.find_first_of("\r\n") == std::string_view::npos);
  }
  return 0;
}
