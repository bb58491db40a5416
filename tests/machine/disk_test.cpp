/*
 * Exercises a host folder used as a disk: names looked up regardless of case, links that may not
 * lead out, and files replaced by writing a new file and renaming it on commit. The tests set up a
 * temporary folder, act through a Disk, then look at the real folder, often at its full listing so
 * that a leftover file shows. Constructing a Disk is itself a step under test, because a start
 * clears away or finishes what a dead writer left. The later tests write two files as one pair and
 * use hooks to stop a writer at a chosen point.
 */
#include "machine/disk.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

TEST(Disk, NamesMatchRegardlessOfCase) {
  test::TempDisk temp;
  temp.write("SETUP.DAT", "x");
  Disk disk(temp.path());
  ASSERT_TRUE(disk.find("setup.dat"));
  // The name comes back as stored in the folder, not as it was asked for.
  EXPECT_EQ(disk.find("Setup.Dat")->filename(), "SETUP.DAT");
  EXPECT_EQ(disk.read("setup.dat"), "x");
  EXPECT_FALSE(disk.find("go.bat"));
}

TEST(Disk, NamesThatLeaveTheFolderAreRefused) {
  test::TempDisk temp;
  Disk disk(temp.path());
  // A parent path, a subfolder, a drive prefix, the parent itself and an empty name: validName
  // reports each by its result, beginWrite by throwing.
  for (const char* name : {"../setup.dat", "a/b", "C:setup.dat", "..", ""}) {
    EXPECT_FALSE(Disk::validName(name)) << name;
    EXPECT_THROW(disk.beginWrite(name), std::runtime_error) << name;
  }
}

TEST(Disk, WriteReplacesTheExistingFileInItsOwnCase) {
  test::TempDisk temp;
  temp.write("SETUP.DAT", "old");
  Disk disk(temp.path());
  Disk::Write write = disk.beginWrite("setup.dat");
  write.append("new");
  write.commit();
  EXPECT_EQ(temp.read("SETUP.DAT"), "new");
  // A commit under the asked spelling would have left a second file here.
  EXPECT_FALSE(temp.read("setup.dat"));
}

TEST(Disk, UncommittedWriteLeavesNothingBehind) {
  test::TempDisk temp;
  temp.write("go.bat", "old");
  {
    // The block ends with the Write uncommitted, so its destructor has to drop the new file; the
    // count of one entry below would catch it if it stayed.
    Disk disk(temp.path());
    Disk::Write write = disk.beginWrite("go.bat");
    write.append("half");
  }
  EXPECT_EQ(temp.read("go.bat"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST(Disk, LinkIsReplacedNotFollowed) {
  test::TempDisk temp;
  temp.write("elsewhere", "keep");
  std::filesystem::create_symlink(temp.path() / "elsewhere", temp.path() / "setup.dat");
  Disk disk(temp.path());
  Disk::Write write = disk.beginWrite("setup.dat");
  write.append("new");
  write.commit();
  EXPECT_EQ(temp.read("elsewhere"), "keep");
  // The commit puts a regular file in the link's own place, which is why the link's target keeps
  // its bytes.
  EXPECT_FALSE(std::filesystem::is_symlink(temp.path() / "setup.dat"));
  EXPECT_EQ(temp.read("setup.dat"), "new");
}

TEST(Disk, FailedCommitKeepsTheOldFile) {
  test::TempDisk temp;
  Disk disk(temp.path());
  // A folder is no file to replace: refused at the opening, and again at the commit when
  // one was put there after it.
  std::filesystem::create_directory(temp.path() / "folder");
  EXPECT_THROW(disk.beginWrite("FOLDER"), std::runtime_error);
  Disk::Write write = disk.beginWrite("go.bat");
  write.append("new");
  std::filesystem::create_directory(temp.path() / "go.bat");
  EXPECT_THROW(write.commit(), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "go.bat"));
  // The two entries are the folders made above; a third would be the new file of the failed
  // commit.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 2);
}

namespace fs = std::filesystem;

// Sorted because a directory iterator promises no order. The order is by character code, so
// capitals come before small letters and the expected lists put SETUP.dat ahead of go.bat.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Disk, EverySpellingMeansTheSameOneOfTwoCaseVariants) {
  test::TempDisk temp;
  temp.write("setup.dat", "lower");
  temp.write("SETUP.DAT", "upper");
  Disk disk(temp.path());
  // Both files match every spelling here, so one has to win each time, even over an exact match:
  // "setup.dat" still means SETUP.DAT. Otherwise a read and a later write could reach different
  // files.
  for (const char* spelling : {"setup.dat", "SETUP.dat", "SETUP.DAT", "Setup.Dat"}) {
    ASSERT_TRUE(disk.find(spelling)) << spelling;
    EXPECT_EQ(disk.find(spelling)->filename(), "SETUP.DAT") << spelling;
    EXPECT_EQ(disk.read(spelling), "upper") << spelling;
  }
  Disk::Write write = disk.beginWrite("setup.dat");
  write.append("new");
  write.commit();
  EXPECT_EQ(temp.read("SETUP.DAT"), "new");
  EXPECT_EQ(temp.read("setup.dat"), "lower");
}

TEST(Disk, NewFilesLeftByAKilledWriterGoAtTheNextStart) {
  test::TempDisk temp;
  temp.write(".SETUP.dat.quirk-AbC123", "2\r\n1\r\n");
  temp.write(".go.bat.quirk-zz9900", "");
  // Not the writer's: other names, and a file under a writer still at work.
  for (const char* name : {".SETUP.dat.backup", "notes.quirk-abcdef", ".x.quirk-abc12", ".go.bat.quirk-ab_d12"}) {
    temp.write(name, "keep");
  }
  Disk writer(temp.path());
  Disk::Write live = writer.beginWrite("go.bat");
  live.append("ECHO OFF\r\n");

  // This second start runs while live is still open, so it must tell a working writer's file from
  // an abandoned one of the same pattern.
  Disk next(temp.path());
  const std::vector<std::string> left = names(temp.path());
  EXPECT_EQ(
      std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.rfind(".go.bat.quirk-", 0) == 0; }),
      2)
      << "the live write and the odd name stay";
  EXPECT_EQ(std::count(left.begin(), left.end(), ".SETUP.dat.quirk-AbC123"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), ".go.bat.quirk-zz9900"), 0);
  // The four files kept by name and the live write's new file; go.bat itself appears only with the
  // commit below.
  EXPECT_EQ(left.size(), 5u);
  live.commit();
  EXPECT_EQ(temp.read("go.bat"), "ECHO OFF\r\n");
}

TEST(Disk, AReadOnlyFileFailsTheOpeningAndStays) {
  test::TempDisk temp;
  temp.write("go.bat", "old");
  fs::permissions(temp.path() / "go.bat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Disk disk(temp.path());
  // A rename needs write permission on the folder, not on the file it replaces, so a read-only
  // file would not stop the commit by itself; the opening has to refuse it.
  EXPECT_THROW(disk.beginWrite("GO.BAT"), std::runtime_error);
  EXPECT_EQ(temp.read("go.bat"), "old");
  EXPECT_EQ(names(temp.path()), std::vector<std::string>{"go.bat"});
}

TEST(Disk, TheReplacementKeepsTheOldPermissions) {
  for (const mode_t mode : {0640, 0600, 0664, 0755}) {
    test::TempDisk temp;
    temp.write("setup.dat", "old");
    // Set by chmod because a mode given at creation loses the umask's bits: 0664 under a umask of
    // 022 would come out as 0644.
    ASSERT_EQ(::chmod((temp.path() / "setup.dat").c_str(), mode), 0);
    Disk disk(temp.path());
    Disk::Write write = disk.beginWrite("SETUP.dat");
    write.append("new");
    write.commit();
    struct stat info {};
    ASSERT_EQ(::stat((temp.path() / "setup.dat").c_str(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with setuid, setgid
    // and sticky.
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(temp.read("setup.dat"), "new");
  }
}

TEST(Disk, OnlyRegularFilesOfSaneSizeAreRead) {
  test::TempDisk temp;
  const fs::path root = temp.path();
  fs::create_directory(root / "folder");
  // Opening a FIFO to read normally waits for a writer, and /dev/zero has no end, so the type and
  // the link must be judged before any plain read.
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", root / "zero");
  // The limit is inclusive: exactly kMaxFileBytes is read, one byte more is refused.
  temp.write("big", std::string(Disk::kMaxFileBytes + 1, 'x'));
  temp.write("full", std::string(Disk::kMaxFileBytes, 'x'));
  temp.write("target", "linked");
  fs::create_symlink(root / "target", root / "link");
  Disk disk(root);
  const std::pair<const char*, const char*> refused[] = {
      {"folder", "a folder, not a file"}, {"fifo", "not a regular file"}, {"zero", "a link out of the disk folder"},
      {"big", "larger than 1 MiB"},       {"missing", "no such file"},
  };
  for (const auto& [name, why] : refused) {
    std::string reason;
    EXPECT_FALSE(disk.read(name, &reason)) << name;
    EXPECT_EQ(reason, why) << name;
    // exists() has to agree with read(): what cannot be read does not count as there, even though
    // the folder holds an entry of that name.
    EXPECT_FALSE(disk.exists(name)) << name;
  }
  EXPECT_EQ(disk.read("full").value_or("").size(), Disk::kMaxFileBytes);
  EXPECT_EQ(disk.read("LINK"), "linked");
}

// A disk folder with a file beside it that no link may lead the machine to.
class LinkedDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root());
    std::ofstream(beside_) << "secret";
    std::ofstream(root() / "notes.txt") << "notes";
    ::utime(beside_.c_str(), nullptr);
    // Taken after the last change made here, as the value TearDown compares with.
    besideBefore_ = fs::last_write_time(beside_);
  }
  // Runs after each test of the fixture. The time is checked beside the text because a rewrite
  // with the same bytes could show only there.
  void TearDown() override {
    EXPECT_EQ(test::slurp(beside_), "secret");
    EXPECT_EQ(fs::last_write_time(beside_), besideBefore_);
  }
  // One level below the temporary folder, so that "../beside.txt" from inside the disk reaches the
  // file next to it.
  fs::path root() const { return temp_.path() / "disk"; }
  void link(const std::string& target, const std::string& name) const { fs::create_symlink(target, root() / name); }

  test::TempDisk temp_;
  // Initialised from temp_, so it must stay declared after it.
  fs::path beside_ = temp_.path() / "beside.txt";
  fs::file_time_type besideBefore_;
};

TEST_F(LinkedDisk, LinksOutOfTheFolderAreAsNoFile) {
  const std::pair<std::string, std::string> outward[] = {
      {"abs.txt", beside_.string()},
      {"rel.txt", "../beside.txt"},
      {"dot.txt", "./../beside.txt"},
      {"env.txt", "/proc/self/environ"},
      {"up.txt", ".."},
      {"self.txt", "."},
      {"chain.txt", "abs.txt"},  // inside, but on to a link that leads out
      {"loop.txt", "loop.txt"},
      {"dangle.txt", "missing.txt"},
      {"slash.txt", "notes.txt/"},
  };
  for (const auto& [name, target] : outward) link(target, name);
  // Eight links in a row inside the folder lead on; nine are more than a name may go through.
  for (int i = 0; i < 8; ++i) link("hop" + std::to_string(i + 1) + ".txt", "hop" + std::to_string(i) + ".txt");
  // Each hop leads to the next number and hop8 to notes.txt. From hop1 that makes eight links,
  // from hop0 nine, so hop1 is read and hop0 is refused.
  link("notes.txt", "hop8.txt");
  Disk disk(root());
  for (const auto& [name, target] : outward) {
    std::string reason;
    EXPECT_FALSE(disk.read(name, &reason)) << name;
    // dangle.txt points to a name inside the folder that does not exist, so it is merely missing;
    // the others, the loop included, get the link's reason.
    EXPECT_EQ(reason, name == "dangle.txt" ? "no such file" : "a link out of the disk folder") << name;
    // Removal treats such a link as no file and leaves it in place, which the host's own check on
    // the next line confirms.
    EXPECT_EQ(disk.remove(name), Disk::Removal::missing) << name;
    EXPECT_TRUE(fs::is_symlink(root() / name)) << name;
  }
  EXPECT_FALSE(disk.read("hop0.txt"));
  EXPECT_EQ(disk.read("hop1.txt"), "notes");
  std::vector<std::string> listed;
  for (const Disk::Entry& entry : disk.list()) listed.push_back(entry.name);
  // hop0.txt and all the outward links are absent from the listing, and the order of the names is
  // compared too.
  EXPECT_EQ(listed, (std::vector<std::string>{"hop1.txt", "hop2.txt", "hop3.txt", "hop4.txt", "hop5.txt", "hop6.txt",
                                              "hop7.txt", "hop8.txt", "notes.txt"}));
}

TEST_F(LinkedDisk, LinksThatStayInsideAreTheFileTheyLeadTo) {
  const std::string diskName = root().filename().string();
  const std::pair<std::string, std::string> inward[] = {
      {"twice.txt", "bare.txt"},  // first, while bare.txt is there
      {"bare.txt", "notes.txt"},
      {"dot.txt", "./notes.txt"},
      {"abs.txt", (root() / "notes.txt").string()},
      {"round.txt", "../" + diskName + "/notes.txt"},
  };
  for (const auto& [name, target] : inward) link(target, name);
  const fs::path notes = root() / "notes.txt";
  // Two days back, so that a link's own time, set just now, cannot pass for the file's.
  fs::last_write_time(notes, fs::last_write_time(notes) - std::chrono::hours(48));
  Disk disk(root());
  const std::vector<Disk::Entry> entries = disk.list();
  // notes.txt and the five links to it.
  ASSERT_EQ(entries.size(), 6u);
  struct stat info {};
  ASSERT_EQ(::stat(notes.c_str(), &info), 0);
  for (const Disk::Entry& entry : entries) {
    // The length of "notes". A link's own size would be that of its target path, 9 for
    // "notes.txt".
    EXPECT_EQ(entry.size, 5u) << entry.name;
    EXPECT_EQ(entry.modified, info.st_mtime) << entry.name;
  }
  for (const auto& [name, target] : inward) {
    EXPECT_EQ(disk.read(name), "notes") << name;
    // DEL takes the link away, never the file it leads to.
    EXPECT_EQ(disk.remove(name), Disk::Removal::removed) << name;
    EXPECT_FALSE(fs::is_symlink(root() / name)) << name;
  }
  EXPECT_EQ(disk.read("notes.txt"), "notes");
}

TEST(Disk, ARemovalLeavesAReadOnlyFile) {
  test::TempDisk temp;
  temp.write("go.bat", "keep");
  temp.write("notes.txt", "keep");
  fs::permissions(temp.path() / "go.bat", fs::perms::owner_read | fs::perms::group_read);
  fs::create_symlink("go.bat", temp.path() / "link.bat");
  Disk disk(temp.path());
  EXPECT_EQ(disk.remove("GO.BAT"), Disk::Removal::readOnly);
  // The link is judged by the file it leads to, so a link to a read-only file stays as well.
  EXPECT_EQ(disk.remove("link.bat"), Disk::Removal::readOnly);
  EXPECT_EQ(temp.read("go.bat"), "keep");
  EXPECT_EQ(disk.remove("notes.txt"), Disk::Removal::removed);
  EXPECT_EQ(disk.remove("notes.txt"), Disk::Removal::missing);
}

// Setups A and B differ in both files; that is what lets pairOn recognise one's settings beside
// the other's batch.
const std::string kSettingsA = "2\r\n1\r\n14\r\n\"A:\"\r\n1\r\n0\r\n0\r\n";
const std::string kBatchA = "ECHO OFF\r\nPICKER7\r\n";
const std::string kSettingsB = "1\r\n1\r\n14\r\n\"A:\"\r\n1\r\n1\r\n0\r\n";
const std::string kBatchB = "ECHO OFF\r\nMCURSOR H1 V1\r\nPICKER7\r\n";

// The two files of a confirmed setup, written and put in place together.
void writePair(const Disk& disk, const std::string& settings, const std::string& batch) {
  std::vector<Disk::Write> writes;
  writes.push_back(disk.beginWrite("SETUP.dat"));
  writes.back().append(settings);
  writes.back().prepare();
  writes.push_back(disk.beginWrite("go.bat"));
  writes.back().append(batch);
  writes.back().prepare();
  // Both files have their full contents by now. They go into place in the order of the vector,
  // SETUP.dat first, which the tests that kill a writer between the renames rely on.
  disk.commit(writes);
}

// What is on the disk: "A", "B", "old", or "mixed".
std::string pairOn(const test::TempDisk& temp) {
  const auto settings = temp.read("SETUP.dat");
  const auto batch = temp.read("go.bat");
  if (settings == kSettingsA && batch == kBatchA) return "A";
  if (settings == kSettingsB && batch == kBatchB) return "B";
  // Neither file exists. One file without the other falls through to "mixed", as a missing file
  // equals no text.
  if (!settings && !batch) return "old";
  return "mixed";
}

// A start that comes while a writer has made its new file and not yet locked it waits
// for the writer, and then leaves the file alone.
TEST(Disk, AStartWaitsForAWriterInTheMiddleOfMakingItsFile) {
  test::TempDisk temp;
  // inWindow tells the test that the writer has stopped in its hook; release lets it go on.
  std::promise<void> inWindow;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Disk::Hooks writerHooks;
  bool first = true;
  writerHooks.newFileMade = [&inWindow, &first, released] {
    // The pair makes two new files, and a second set_value on the same promise would throw.
    if (!std::exchange(first, false)) return;  // held at its first file only
    inWindow.set_value();
    released.wait();
  };
  const Disk writerDisk(temp.path(), writerHooks);
  std::string failed;
  std::thread writer([&] {
    // An exception that left the thread's function would end the whole test program, so its text
    // is kept and checked after the join.
    try {
      writePair(writerDisk, kSettingsA, kBatchA);
    } catch (const std::runtime_error& error) {
      failed = error.what();
    }
  });
  inWindow.get_future().wait();

  std::promise<void> startWaits;
  Disk::Hooks startHooks;
  startHooks.folderLockBusy = [&startWaits] { startWaits.set_value(); };
  std::thread start([&] { Disk next(temp.path(), startHooks); });
  // Bounded only so that a start that does not wait fails here rather than hanging.
  const bool waited = startWaits.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // Comes before both joins and whatever waited says: the writer stays in its hook until then, and
  // the start may be waiting for the writer.
  release.set_value();
  start.join();
  writer.join();
  EXPECT_TRUE(waited) << "the start did not wait for the writer";
  EXPECT_EQ(failed, "");
  EXPECT_EQ(pairOn(temp), "A");
  EXPECT_EQ(names(temp.path()), (std::vector<std::string>{"SETUP.dat", "go.bat"}));
}

// Two writers confirming at once while starts come and go: both succeed, the last wins,
// and the disk holds one writer's pair, never one's settings beside the other's go.bat.
TEST(Disk, TwoWritersAtOnceLeaveOnePairWhole) {
  test::TempDisk temp;
  constexpr int kRounds = 300;
  // Atomic because both writer threads may count; mixed is touched by the main thread alone.
  std::atomic<int> failures{0};
  int mixed = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<bool> writing{true};
    auto writer = [&](const std::string& settings, const std::string& batch) {
      try {
        // Each writer opens its own Disk, so its start also runs against the other writer and the
        // loop of starts.
        writePair(Disk(temp.path()), settings, batch);
      } catch (const std::runtime_error&) {
        ++failures;
      }
    };
    std::thread starts([&] {
      while (writing) Disk start(temp.path());
    });
    std::thread a(writer, kSettingsA, kBatchA);
    std::thread b(writer, kSettingsB, kBatchB);
    a.join();
    b.join();
    // Cleared only after both writers are done, so starts keep coming throughout their work; the
    // loop ends by this flag alone.
    writing = false;
    starts.join();
    // "old" counts as a failure too, since both writers have finished and one pair must be there.
    if (pairOn(temp) != "A" && pairOn(temp) != "B") ++mixed;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(names(temp.path()), (std::vector<std::string>{"SETUP.dat", "go.bat"}));
}

// Forks a writer that dies between the two renames of its pair, as a kill there would.
void killBetweenRenames(const fs::path& root, const std::string& settings, const std::string& batch) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Disk::Hooks hooks;
    // _exit runs no destructors, so the new file and the record stay as after a kill, and the
    // child does not flush output buffers copied from the test program.
    hooks.betweenRenames = [] { ::_exit(0); };
    writePair(Disk(root, hooks), settings, batch);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Status 0 comes from the hook; a pair that completed without reaching it would end in status 1.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer did not reach its second rename";
}

TEST(Disk, APairKilledBetweenItsRenamesIsFinishedAtTheNextStart) {
  test::TempDisk temp;
  writePair(Disk(temp.path()), kSettingsA, kBatchA);
  killBetweenRenames(temp.path(), kSettingsB, kBatchB);
  // Half in place: the new settings beside the old go.bat, and the record of the rest.
  EXPECT_EQ(temp.read("SETUP.dat"), kSettingsB);
  EXPECT_EQ(temp.read("go.bat"), kBatchA);
  EXPECT_TRUE(fs::exists(temp.path() / ".quirk-commit"));

  Disk next(temp.path());
  // Only go.bat is named, because SETUP.dat was already in place before the kill.
  EXPECT_EQ(next.finishedAtStart(), std::vector<std::string>{"go.bat"});
  EXPECT_EQ(pairOn(temp), "B");
  EXPECT_EQ(names(temp.path()), (std::vector<std::string>{"SETUP.dat", "go.bat"}));
  EXPECT_TRUE(Disk(temp.path()).finishedAtStart().empty());
}

TEST(Disk, AWriterFinishesAKilledPairBeforePuttingItsOwnInPlace) {
  test::TempDisk temp;
  const Disk early(temp.path());  // started before the kill, so no start of its own finishes it
  killBetweenRenames(temp.path(), kSettingsA, kBatchA);
  // The unfinished record is met at this commit, not at a start. A's remaining new file and the
  // record must both be gone afterwards, or the listing below would show them.
  writePair(early, kSettingsB, kBatchB);
  EXPECT_EQ(pairOn(temp), "B");
  EXPECT_EQ(names(temp.path()), (std::vector<std::string>{"SETUP.dat", "go.bat"}));
}

// A record that names anything but a writer's new file onto a plain name of the folder
// (a disk made or copied by hand) moves nothing, and goes.
TEST(Disk, AnIntentRecordMovesOnlyAWritersNewFiles) {
  // Each name ended by a NUL, as the writer puts them; the last one without, cut short.
  auto record = [](std::initializer_list<std::string_view> names, bool cut = false) {
    std::string text;
    for (const std::string_view name : names) text.append(name).push_back('\0');
    if (cut) text.pop_back();
    return text;
  };
  // In order: a target outside the folder, a source that is no writer's file, the record itself as
  // target, another new file's name as target, a last name without its NUL, and a source without a
  // target.
  const std::string records[] = {
      record({".go.bat.quirk-abc123", "../outside"}),    record({"notes.txt", "go.bat"}),
      record({".go.bat.quirk-abc123", ".quirk-commit"}), record({".go.bat.quirk-abc123", ".go.bat.quirk-abc124"}),
      record({".go.bat.quirk-abc123", "go.bat"}, true),  record({".go.bat.quirk-abc123"}),
  };
  for (const std::string& record : records) {
    test::TempDisk temp;
    temp.write(".quirk-commit", record);
    temp.write(".go.bat.quirk-abc123", "new");
    temp.write("notes.txt", "notes");
    temp.write("go.bat", "old");
    Disk disk(temp.path());
    EXPECT_TRUE(disk.finishedAtStart().empty());
    EXPECT_EQ(temp.read("go.bat"), "old");
    EXPECT_EQ(temp.read("notes.txt"), "notes");
    // The well-formed new file is cleared away with the refused record, as any abandoned one is,
    // so just the two plain files remain.
    EXPECT_EQ(names(temp.path()), (std::vector<std::string>{"go.bat", "notes.txt"}));
    EXPECT_FALSE(fs::exists(temp.path().parent_path() / "outside"));
  }
}

}  // namespace
}  // namespace quirk
