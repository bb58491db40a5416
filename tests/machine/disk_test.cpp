#include "machine/disk.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/harness.h"

namespace quirk {
namespace {

TEST(Disk, NamesMatchRegardlessOfCase) {
  test::TempDisk temp;
  temp.write("SETUP.DAT", "x");
  Disk disk(temp.path());
  ASSERT_TRUE(disk.find("setup.dat"));
  EXPECT_EQ(disk.find("Setup.Dat")->filename(), "SETUP.DAT");
  EXPECT_EQ(disk.read("setup.dat"), "x");
  EXPECT_FALSE(disk.find("go.bat"));
}

TEST(Disk, NamesThatLeaveTheFolderAreRefused) {
  test::TempDisk temp;
  Disk disk(temp.path());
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
  EXPECT_FALSE(temp.read("setup.dat"));
}

TEST(Disk, UncommittedWriteLeavesNothingBehind) {
  test::TempDisk temp;
  temp.write("go.bat", "old");
  {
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
  EXPECT_FALSE(std::filesystem::is_symlink(temp.path() / "setup.dat"));
  EXPECT_EQ(temp.read("setup.dat"), "new");
}

TEST(Disk, FailedCommitKeepsTheOldFile) {
  test::TempDisk temp;
  // A folder in the file's place makes the final rename fail.
  std::filesystem::create_directory(temp.path() / "go.bat");
  Disk disk(temp.path());
  Disk::Write write = disk.beginWrite("go.bat");
  write.append("new");
  EXPECT_THROW(write.commit(), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "go.bat"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

namespace fs = std::filesystem;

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

  Disk next(temp.path());
  const std::vector<std::string> left = names(temp.path());
  EXPECT_EQ(
      std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.rfind(".go.bat.quirk-", 0) == 0; }),
      2)
      << "the live write and the odd name stay";
  EXPECT_EQ(std::count(left.begin(), left.end(), ".SETUP.dat.quirk-AbC123"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), ".go.bat.quirk-zz9900"), 0);
  EXPECT_EQ(left.size(), 5u);
  live.commit();
  EXPECT_EQ(temp.read("go.bat"), "ECHO OFF\r\n");
}

TEST(Disk, AReadOnlyFileFailsTheOpeningAndStays) {
  test::TempDisk temp;
  temp.write("go.bat", "old");
  fs::permissions(temp.path() / "go.bat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Disk disk(temp.path());
  EXPECT_THROW(disk.beginWrite("GO.BAT"), std::runtime_error);
  EXPECT_EQ(temp.read("go.bat"), "old");
  EXPECT_EQ(names(temp.path()), std::vector<std::string>{"go.bat"});
}

TEST(Disk, TheReplacementKeepsTheOldPermissions) {
  for (const mode_t mode : {0640, 0600, 0664, 0755}) {
    test::TempDisk temp;
    temp.write("setup.dat", "old");
    ASSERT_EQ(::chmod((temp.path() / "setup.dat").c_str(), mode), 0);
    Disk disk(temp.path());
    Disk::Write write = disk.beginWrite("SETUP.dat");
    write.append("new");
    write.commit();
    struct stat info {};
    ASSERT_EQ(::stat((temp.path() / "setup.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(temp.read("setup.dat"), "new");
  }
}

TEST(Disk, OnlyRegularFilesOfSaneSizeAreRead) {
  test::TempDisk temp;
  const fs::path root = temp.path();
  fs::create_directory(root / "folder");
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", root / "zero");
  temp.write("big", std::string(Disk::kMaxFileBytes + 1, 'x'));
  temp.write("full", std::string(Disk::kMaxFileBytes, 'x'));
  temp.write("target", "linked");
  fs::create_symlink(root / "target", root / "link");
  Disk disk(root);
  const std::pair<const char*, const char*> refused[] = {
      {"folder", "a folder, not a file"}, {"fifo", "not a regular file"}, {"zero", "not a regular file"},
      {"big", "larger than 1 MiB"},       {"missing", "no such file"},
  };
  for (const auto& [name, why] : refused) {
    std::string reason;
    EXPECT_FALSE(disk.read(name, &reason)) << name;
    EXPECT_EQ(reason, why) << name;
    EXPECT_FALSE(disk.exists(name)) << name;
  }
  EXPECT_EQ(disk.read("full").value_or("").size(), Disk::kMaxFileBytes);
  EXPECT_EQ(disk.read("LINK"), "linked");
}

}  // namespace
}  // namespace quirk
