#include <signal.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/boot.h"

int main(int argc, char** argv) {
  // A write that fails (a closed pipe, a file size limit) is reported as the error it
  // is, rather than ending the process without a word.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // Caught here, the way out unwinds: the terminal or window is given back before the line.
  try {
    return quirk::quirkMain(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    std::fputs("quirk: out of memory\n", stderr);
    return 1;
  }
}
