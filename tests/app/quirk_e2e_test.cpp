// The real quirk binary, run as a user or a script would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/setupdat.h"
#include "tests/support/shell.h"
#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

using test::slurp;

// Both streams land in one output, so a single string comparison covers normal output, error
// messages and silence. Standard input is empty, so nothing can wait for a person to type. The
// arguments pass through a shell: a caller has to quote what the shell would split or expand.
test::CommandResult runQuirk(const std::string& args) {
  return test::runCommand(std::string(QUIRK_BINARY) + " " + args + " 2>&1 </dev/null");
}

// quirk with a home of its own: the settings in home/config, the user's data in home/data.
test::CommandResult runQuirkAtHome(const std::filesystem::path& home, const std::string& args) {
  // Quoted once for its three uses below, so that a space in the folder's path cannot split the
  // command.
  const std::string quoted = test::shellQuoted(home.string());
  // The home is also the current folder, so relative paths in args start there and a stray folder
  // made by quirk would show up in it. XDG_DATA_HOME is empty, which counts as not set, so the
  // default disk is .local/share/quirk/disk below the home.
  return test::runCommand("cd " + quoted + " && env XDG_CONFIG_HOME=" + quoted + "/config XDG_DATA_HOME= HOME=" +
                          quoted + " " + QUIRK_BINARY + " " + args + " 2>&1 </dev/null");
}

TEST(QuirkCommand, HeadlessRunWritesDumpTraceAndScreenshot) {
  test::TempDisk disk;
  // PICKER7 opens setup.dat for reading, so the disk holds one before the run starts.
  disk.write("setup.dat", test::defaultSetupDat());
  const auto dir = disk.path();
  // The key script stands in single quotes to reach quirk unchanged by the shell. The three output
  // files go into the disk folder itself and are removed with it.
  const test::CommandResult ran = runQuirk(
      "--display headless --disk " + dir.string() + " --keys 'xx{Down}' --screen-dump " + (dir / "dump.txt").string() +
      " --trace " + (dir / "trace.txt").string() + " --screenshot " + (dir / "shot.png").string() + " PICKER7");
  EXPECT_EQ(ran.status, 0) << ran.output;
  // Errors are merged into this output, so an empty string means that quirk said nothing on either
  // stream.
  EXPECT_EQ(ran.output, "");
  const std::string dump = slurp(dir / "dump.txt");
  // "mode 0" and its line end are seven characters, so this pins the whole first line of the dump.
  EXPECT_EQ(dump.substr(0, 7), "mode 0\n");
  EXPECT_NE(dump.find("Rocket Sled"), std::string::npos);
  const std::string trace = slurp(dir / "trace.txt");
  // One search string over two lines: the start has to follow the run directly, with no event
  // between them and both at time 0.00.
  EXPECT_NE(trace.find("0.00 run PICKER7\n0.00 start PICKER7\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" poweroff\n"), std::string::npos);
  // A PNG file begins with the byte 0x89 and then the letters PNG, hence the offset of 1. An empty
  // file fails too, as substr throws when it starts past the end.
  EXPECT_EQ(slurp(dir / "shot.png").substr(1, 3), "PNG");
}

// A script in a file, over lines, types what it types given whole: the same screen and
// trace; a bad one is exit status 2 before anything runs.
TEST(QuirkCommand, KeysFromAFileTypeWhatTheScriptTypes) {
  test::TempDisk disk;
  disk.write("setup.dat", test::defaultSetupDat());
  // The first line ends in LF and the second in CRLF, and neither may type a key: the file has to
  // come out as xx{Down}{Down}{pause 3}{Enter}.
  disk.write("run.keys", "xx\n{Down}{Down}\r\n{pause 3}{Enter}\n");
  const auto dir = disk.path();
  // Takes the whole key option, so the same command serves both ways of giving the script. The
  // name keeps the dump and trace of each run apart on the shared disk.
  const auto run = [&](const std::string& keys, const std::string& name) {
    return runQuirk("--display headless --mute --disk " + dir.string() + " " + keys + " --screen-dump " +
                    (dir / (name + ".txt")).string() + " --trace " + (dir / (name + ".trace")).string() + " PICKER7");
  };
  const test::CommandResult given = run("--keys 'xx{Down}{Down}{pause 3}{Enter}'", "given");
  const test::CommandResult fromFile = run("--keys-file " + (dir / "run.keys").string(), "file");
  // Stops here when a run failed, since comparing its files would only add misleading failures.
  ASSERT_EQ(given.status, 0) << given.output;
  ASSERT_EQ(fromFile.status, 0) << fromFile.output;
  EXPECT_EQ(fromFile.output, "");
  EXPECT_EQ(slurp(dir / "file.txt"), slurp(dir / "given.txt"));
  // The trace lines begin with a time, so equal traces mean the same events at the same moments,
  // not just the same final screen.
  EXPECT_EQ(slurp(dir / "file.trace"), slurp(dir / "given.trace"));
  // Two traces could also be equal because both stopped early. This event shows that the keys
  // after the line breaks, up to Enter, took effect.
  EXPECT_NE(slurp(dir / "file.trace").find("chain p3"), std::string::npos) << "Rocket Sled was chosen";

  // The first line is good and the second has the unknown key, so the message has to count lines.
  // It names the key in lower case, {dwon} for {Dwon}.
  disk.write("bad.keys", "xx\n{Dwon}\n");
  const test::CommandResult bad = run("--keys-file " + (dir / "bad.keys").string(), "bad");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.output, "quirk: bad value for --keys-file: '" + (dir / "bad.keys").string() +
                            "' (unknown key in key script: {dwon} at line 2)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.trace")) << "nothing ran";
}

// A full disk: the failed file is reported and the status says so, and the other
// files are written all the same.
TEST(QuirkCommand, AnOutputThatCannotBeWrittenIsReported) {
  // On Linux /dev/full can be opened but refuses every write for lack of space, so the error comes
  // after a successful open. The audio message is pinned only up to its colon, leaving the reason
  // open.
  const std::pair<const char*, const char*> outputs[] = {
      {"--trace", "cannot write the trace file /dev/full: No space left on device"},
      {"--screen-dump", "cannot write the screen dump /dev/full: No space left on device"},
      {"--screenshot", "cannot write the screenshot /dev/full: No space left on device"},
      {"--audio-file", "cannot write the audio file /dev/full: "},
  };
  for (const auto& [option, message] : outputs) {
    test::TempDisk disk;
    const auto dir = disk.path();
    // Picks a second output that differs from the failing one: for --trace it is the screen dump,
    // for --screen-dump it is the trace. That file has to be written in spite of the failure.
    const std::string dump = std::string(option) == "--screen-dump" ? "--trace " : "--screen-dump ";
    const test::CommandResult ran = runQuirk("--display headless --mute --disk " + dir.string() + " " + option +
                                             " /dev/full " + dump + (dir / "other").string() + " PICKER7");
    EXPECT_EQ(ran.status, 1) << option;
    // rfind with position 0 looks only at the start of the text, so this asks whether the output
    // begins with the message.
    EXPECT_EQ(ran.output.rfind(std::string("quirk: ") + message, 0), 0u) << ran.output;
    // One line end means one report: the failure is neither repeated nor followed by others.
    EXPECT_EQ(std::count(ran.output.begin(), ran.output.end(), '\n'), 1) << ran.output;
    EXPECT_FALSE(slurp(dir / "other").empty()) << option;
  }
}

TEST(QuirkCommand, BadOptionExitsWithTwoAndOneLine) {
  // The whole output is compared, so any usage text added after the message would fail the test.
  const test::CommandResult ran = runQuirk("--adapter vga");
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.output, "quirk: bad value for --adapter: 'vga' (expected cga|ega|hercules)\n");
}

TEST(QuirkCommand, HelpAndVersion) {
  // Only the start of the version line is checked, so a new version number does not break the
  // test.
  EXPECT_EQ(runQuirk("--version").output.rfind("quirk ", 0), 0u);
  const test::CommandResult help = runQuirk("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--screen-dump"), std::string::npos);
}

TEST(QuirkCommand, PromptTakesCommandsUntilExit) {
  test::TempDisk disk;
  const auto dir = disk.path();
  // x{Esc} leads out of SETUP to the prompt, where the rest is typed: format, a command the prompt
  // does not know, and then exit.
  const test::CommandResult ran =
      runQuirk("--display headless --disk " + dir.string() + " --keys 'x{Esc}format{Enter}exit{Enter}' --trace " +
               (dir / "trace.txt").string() + " --screen-dump " + (dir / "dump.txt").string() + " SETUP");
  EXPECT_EQ(ran.status, 0) << ran.output;
  const std::string trace = slurp(dir / "trace.txt");
  // The trace records format as run although it is no known command, and run exit shows that the
  // prompt went on after the error. What the user saw of it is checked in the dump.
  EXPECT_NE(trace.find("run format\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("run exit\n"), std::string::npos) << trace;
  const std::string dump = slurp(dir / "dump.txt");
  EXPECT_NE(dump.find("Bad command or file name"), std::string::npos) << dump;
  EXPECT_NE(dump.find("A>exit"), std::string::npos) << dump;
}

TEST(QuirkCommand, DiskFolderIsMadeWhenMissingAndNeverTheCurrentOne) {
  test::TempDisk home;
  const auto dir = home.path();
  // Without --disk: the user's data folder, made on first use; nothing in the current one.
  const test::CommandResult first = runQuirkAtHome(dir, "--display headless --keys 'x{Esc}' --exit SETUP");
  EXPECT_EQ(first.status, 0) << first.output;
  const std::filesystem::path disk = dir / ".local/share/quirk/disk";
  EXPECT_EQ(first.output, "quirk: made the folder " + disk.string() + " for the disk\n");
  EXPECT_TRUE(std::filesystem::is_directory(disk));
  // The same command again is silent, because the folder is there now and the message belongs to
  // the run that makes it.
  EXPECT_EQ(runQuirkAtHome(dir, "--display headless --keys 'x{Esc}' --exit SETUP").output, "");
  // The home is the current folder too, so this one entry proves that quirk put nothing else
  // there. The default-constructed iterator marks the end of the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "only .local";

  // The rows run in order in one home and build on each other: the first makes new/with/parents
  // and reports it, the second finds it and says nothing. The last two need afile to be a plain
  // file, once as the disk and once as its parent.
  const struct {
    const char* disk;
    int status;
    std::string output;
  } cases[] = {
      {"new/with/parents", 0, "quirk: made the folder new/with/parents for the disk\n"},
      {"new/with/parents", 0, ""},
      {".", 0, ""},
      {"afile", 2, "quirk: bad value for --disk: 'afile' is not a folder\n"},
      {"afile/below", 2, "quirk: bad value for --disk: cannot make the folder 'afile/below': Not a directory\n"},
  };
  // Written only after the entries were counted above, where it would have been a second one.
  home.write("afile", "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disk);
    const test::CommandResult ran =
        runQuirkAtHome(dir, std::string("--display headless --keys 'x{Esc}' --exit --disk ") + c.disk + " SETUP");
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.output, c.output);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "new/with/parents"));
}

// A ~ the shell did not expand (quoted, or after =) is the home folder all the same,
// never a folder named ~ in the current one; a forgotten value makes no folder named
// after an option; a relative disk in quirk.conf is beside the file, wherever quirk starts.
TEST(QuirkCommand, PathsAreTakenAsUsersWriteThem) {
  test::TempDisk home;
  const auto dir = home.path();
  std::filesystem::create_directories(dir / "elsewhere");
  // Single quotes keep the shell from expanding the first ~, and in the second it is not at the
  // start of a word. In the third, --mute must not be taken as the value of --disk, so the run
  // ends with status 2 and the row names no folder.
  const struct {
    const char* args;
    int status;
    std::string made;  // below the home folder
  } cases[] = {
      {"--disk '~/q2'", 0, "q2"},
      {"--disk=~/q3", 0, "q3"},
      {"--disk --mute", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const test::CommandResult ran = runQuirkAtHome(
        dir / "elsewhere", std::string("--display headless --keys 'x{Esc}' --exit ") + c.args + " SETUP");
    EXPECT_EQ(ran.status, c.status) << ran.output;
    if (!c.made.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(dir / "elsewhere" / c.made)) << ran.output;
    }
  }
  // Checked after all rows, since elsewhere was both home and current folder for each of them: a
  // path taken literally would have left its folder here.
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "~"));
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "--mute"));

  std::filesystem::create_directories(dir / "elsewhere/config/quirk");
  {
    // The file starts with a UTF-8 byte order mark, which must not become part of the first key.
    // The literal is split after it because the d of disk is a hex digit and would be read into
    // the \xBF escape. The quotes in the setting keep the space in the folder name.
    std::ofstream(dir / "elsewhere/config/quirk/quirk.conf") << "\xEF\xBB\xBF"
                                                                "disk = \"my disk\"\n";
  }
  std::filesystem::create_directories(dir / "elsewhere/run");
  // Not runQuirkAtHome, which starts quirk in its home: here the current folder, run, has to
  // differ from the settings folder. The disk then shows which one the relative path was taken
  // from.
  const test::CommandResult fromFile =
      test::runCommand("cd " + test::shellQuoted((dir / "elsewhere/run").string()) +
                       " && env XDG_CONFIG_HOME=" + test::shellQuoted((dir / "elsewhere/config").string()) + " " +
                       QUIRK_BINARY + " --display headless --keys 'x{Esc}' --exit SETUP 2>&1 </dev/null");
  EXPECT_EQ(fromFile.status, 0) << fromFile.output;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "elsewhere/config/quirk/my disk")) << fromFile.output;
}

TEST(QuirkCommand, SettingsFileIsReadAndTheCommandLineWins) {
  test::TempDisk home;
  const auto dir = home.path();
  std::filesystem::create_directories(dir / "config/quirk");
  // Only disk-a gets a setup.dat, so the trace tells which disk a run used: the read succeeds on
  // disk-a and fails on disk-b.
  std::filesystem::create_directories(dir / "disk-a");
  std::filesystem::create_directories(dir / "disk-b");
  { std::ofstream(dir / "disk-a/setup.dat", std::ios::binary) << test::defaultSetupDat(); }
  const std::filesystem::path conf = dir / "config/quirk/quirk.conf";
  // No --display: without the file the run would look for a terminal and fail.
  { std::ofstream(conf) << "# quirk\ndisplay = headless\ndisk = ~/disk-a\nexit = on\n"; }
  const std::string trace = " --trace " + (dir / "trace.txt").string();

  const test::CommandResult fromFile = runQuirkAtHome(dir, "--keys 'xx'" + trace + " PICKER7");
  EXPECT_EQ(fromFile.status, 0) << fromFile.output;
  EXPECT_NE(slurp(dir / "trace.txt").find("open setup.dat read ok"), std::string::npos);

  // Only the disk is overridden. The display and the exit setting still come from the file, so one
  // option on the command line does not switch off the rest.
  const test::CommandResult overridden = runQuirkAtHome(dir, "--disk disk-b --keys 'x{Esc}'" + trace + " PICKER7");
  EXPECT_EQ(overridden.status, 0) << overridden.output;
  EXPECT_NE(slurp(dir / "trace.txt").find("open setup.dat read failed"), std::string::npos);

  { std::ofstream(conf, std::ios::app) << "adapter = vga\n"; }
  const test::CommandResult bad = runQuirkAtHome(dir, "PICKER7");
  EXPECT_EQ(bad.status, 2);
  // The file had four lines, the comment included, and the appended setting is the fifth, which
  // the message has to name.
  EXPECT_EQ(bad.output, "quirk: " + conf.string() + ":5: bad value for adapter: 'vga' (expected cga|ega|hercules)\n");
  EXPECT_EQ(runQuirkAtHome(dir, "--help").status, 0) << "a bad settings file stops no --help";
}

// A quirk.conf that is no plain file of sane size stops quirk with one line and status 2:
// it never blocks (bounded by timeout, so a regression cannot hang the suite), never
// reads without end and never aborts.
TEST(QuirkCommand, ASettingsFileThatIsNoFileIsOneLine) {
  // Each reason comes with a function that puts the matching kind of file at the settings path.
  // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so a plain open and
  // read would hang on either.
  const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
      {"it is not a regular file", [](const std::filesystem::path& conf) { ::mkfifo(conf.c_str(), 0644); }},
      {"it is not a regular file",
       [](const std::filesystem::path& conf) { std::filesystem::create_symlink("/dev/zero", conf); }},
      {"it is larger than 64 KiB",
       [](const std::filesystem::path& conf) {
         { std::ofstream(conf) << "display = headless\nadapter = "; }
         // The added 50 MB read as zero bytes without a line end, so the second line never
         // finishes. It is far over the limit of 65,536 bytes, yet takes up hardly any space.
         std::filesystem::resize_file(conf, 50 * 1024 * 1024);  // one 50 MB line, sparse
       }},
  };
  for (const auto& [reason, make] : cases) {
    test::TempDisk home;
    const std::filesystem::path conf = home.path() / "config/quirk/quirk.conf";
    std::filesystem::create_directories(conf.parent_path());
    make(conf);
    // If the time runs out, timeout ends quirk and returns 124, so a hang appears as a wrong
    // status below.
    const test::CommandResult ran =
        test::runCommand("env XDG_CONFIG_HOME=" + test::shellQuoted((home.path() / "config").string()) +
                         " timeout 20 " + QUIRK_BINARY + " --display headless --exit 2>&1 </dev/null");
    EXPECT_EQ(ran.status, 2) << reason;
    EXPECT_EQ(ran.output, "quirk: cannot read the settings file " + conf.string() + ": " + reason + "\n");
  }
}

}  // namespace
}  // namespace quirk
