// A write-protected disk: setup stops with a report and the files stay as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

namespace fs = std::filesystem;

TEST(ReadOnlyDisk, SetupStopsAndKeepsTheOldFiles) {
  // Root writes anywhere, so as root the run drops to an unprivileged user.
  std::string prefix;
  if (::geteuid() == 0) {
    // Permission bits do not hold root back, so without a way to drop root the test would prove
    // nothing and is skipped.
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv to drop root";
    // The extra groups are cleared as well, so that none of root's groups lends the run its
    // rights.
    prefix = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  test::TempDisk disk;
  const std::string oldSettings = "1\r\n0\r\n3\r\n\"B:\"\r\n0\r\n1\r\n1\r\n";
  disk.write("SETUP.DAT", oldSettings);
  disk.write("GO.BAT", "ECHO OFF\r\nPICKER7\r\n");
  // Trace and dump need a folder outside the protected disk. The process id keeps test processes
  // running at once apart.
  const fs::path out = fs::temp_directory_path() / ("quirk-ro-" + std::to_string(::getpid()));
  fs::create_directories(out);
  // Set after creation, because the umask can take bits away there, and the unprivileged user has
  // to write here.
  fs::permissions(out, fs::perms::all);
  // Comes after the files are written. Without the write bit no file can be added to or removed
  // from the folder; the files' own bits, cleared below, prevent overwriting.
  fs::permissions(disk.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  for (const char* name : {"SETUP.DAT", "GO.BAT"}) {
    fs::permissions(disk.path() / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  const std::string command = prefix + QUIRK_BINARY + " --display headless --exit --disk " + disk.path().string() +
                              " --keys '{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}' --trace " +
                              (out / "trace.txt").string() + " --screen-dump " + (out / "dump.txt").string() +
                              " SETUP </dev/null 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code, hence the macros. The failed setup still
  // leaves quirk with status 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(disk.read("SETUP.DAT"), oldSettings);
  EXPECT_EQ(disk.read("GO.BAT"), "ECHO OFF\r\nPICKER7\r\n");
  // Two entries: no temporary or renamed copy was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), {}), 2);

  const std::string events = test::slurp(out / "trace.txt");
  EXPECT_NE(events.find("open SETUP.dat write failed"), std::string::npos) << events;
  EXPECT_NE(events.find("fatal setup Cannot open SETUP.dat for writing"), std::string::npos) << events;
  const std::string screen = test::slurp(out / "dump.txt");
  EXPECT_NE(screen.find("Cannot open SETUP.dat for"), std::string::npos) << screen;
  fs::remove_all(out);
}

}  // namespace
}  // namespace quirk
