// The command line and quirk.conf: any arguments (the input split at NUL bytes, up to
// a double NUL) over any settings file (what follows the double NUL) parse or are
// refused with OptionError, whose message is the one line quirk prints.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "fuzz/support.h"

namespace {

const quirk::fuzz::ScratchFolder& home() {
  static const quirk::fuzz::ScratchFolder folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Nothing of the user's: no settings file read, and relative paths land here.
  ::setenv("HOME", home().path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home().path() / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home().path() / "data").c_str(), 1);
  if (::chdir(home().path().c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(std::string_view("\0\0", 2));
  const std::string_view line = input.substr(0, split);
  std::vector<std::string> args;
  for (std::size_t start = 0; start <= line.size();) {
    const std::size_t end = std::min(line.find('\0', start), line.size());
    args.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  try {
    if (split == std::string_view::npos) {
      quirk::parseOptions(args);
    } else {
      quirk::parseOptions(args, {"quirk.conf", std::string(input.substr(split + 2)), home().path()});
    }
  } catch (const quirk::OptionError& error) {
    const std::string_view message = error.what();
    FUZZ_CHECK(!message.empty());
    FUZZ_CHECK(message.find_first_of("\r\n") == std::string_view::npos);
  }
  return 0;
}
