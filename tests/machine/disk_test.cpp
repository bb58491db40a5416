#include "machine/disk.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/tempdisk.h"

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

}  // namespace
}  // namespace quirk
