#include <signal.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/boot.h"

#if defined(__SANITIZE_ADDRESS__)
// libchafa builds its symbol tables in libglib's heap, and the pictures module, libchafa
// with it, is let go after the splash: the leak checker finds the tables with nothing
// pointing at them. Nothing of quirk's own is allocated there.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }
#endif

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
