/*
 * Checks the trace writer from escaped text to the bytes on disk. Events gather in memory and
 * reach the file at a flush, at the finish or when the Trace goes out of scope, so the tests read
 * the file only after one of these, or before one to show that it is still empty.
 */
#include "machine/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

using test::slurp;

TEST(TraceValue, WritesWhatWouldBreakALineAsEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"A:", "A:"},
      {"a\r\nb", "a\\r\\nb"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\DOS", "C:\\\\DOS"},
      {"\\n", "\\\\n"},  // a backslash and an n stay two characters
      // Every other control byte as \xNN, so a trace shown in a terminal cannot act on it.
      {"tab\there\x1a", "tab\\x09here\\x1a"},
      {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"\x1f \x20~\x80\xff", "\\x1f  ~\x80\xff"},  // code page 437 letters stay as they are
  };
  for (const auto& [raw, traced] : cases) EXPECT_EQ(traceValue(raw), traced) << raw;
}

TEST(Trace, ClockIsWrittenAsPrintfWritesIt) {
  test::TempDisk disk;
  const auto path = disk.path() / "trace.txt";
  // Values such as 1.005 and 2.675 have no exact binary form, so their second decimal depends on
  // the stored value: 2.675 lies just below the tie and prints as 2.67. 3e20 is too large for a
  // 64-bit integer.
  const double clocks[] = {0, 1, 0.5, 0.25, 12.34, 0.285, 1.005, 2.675, 99.995, 123456789.5, 1e15, 3e20, 1.0 / 3};
  std::string want;
  {
    // The inner scope ends the Trace before the file is read, since nothing here flushes it.
    Trace trace(path.string());
    for (const double ticks : clocks) {
      trace.event(ticks, "tone 1000 1");
      char line[64];
      std::snprintf(line, sizeof line, "%.2f tone 1000 1\n", ticks);
      want += line;
    }
  }
  EXPECT_EQ(slurp(path), want);
}

TEST(Trace, LinesAreHeldUntilFlushed) {
  test::TempDisk disk;
  const auto path = disk.path() / "trace.txt";
  Trace trace(path.string());
  trace.event(0, "start PICKER7");
  EXPECT_EQ(slurp(path), "");
  trace.flush();
  EXPECT_EQ(slurp(path), "0.00 start PICKER7\n");
  trace.event(2, "poweroff");
  trace.finish();
  EXPECT_EQ(slurp(path), "0.00 start PICKER7\n2.00 poweroff\n");
  EXPECT_FALSE(trace.enabled());
}

TEST(Trace, AFailedWriteIsReportedAtTheFinish) {
  // On Linux /dev/full opens normally and refuses writes with "no space left". The flush must not
  // throw; the error is kept until finish reports it.
  Trace trace("/dev/full");
  trace.event(0, "poweroff");
  trace.flush();
  try {
    trace.finish();
    FAIL() << "a full disk went unreported";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "cannot write the trace file /dev/full: No space left on device");
  }
}

}  // namespace
}  // namespace quirk
