/*
 * Checks where quirk looks for a user's files and how it reads them, with made-up environments for
 * the paths and real temporary folders for the rest. Reading has three outcomes, kept apart
 * throughout: the content, nothing when no file is there, and an exception when something
 * unsuitable is in its place. readUserFile gives the bare reason, and readSettingsFile wraps it in
 * a message with the path.
 */
#include "app/userfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

// Stands in for the process environment, so no test has to change real variables. The map is
// captured by value because the returned function outlives the argument. A missing name gives
// nullopt while an empty variable gives an empty string, a difference the cases below rely on.
Environment fakeEnvironment(std::map<std::string, std::string> variables) {
  return [variables](const std::string& name) -> std::optional<std::string> {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

TEST(UserFiles, FollowTheXdgBaseFolders) {
  const struct {
    std::map<std::string, std::string> env;
    const char* disk;
    const char* settings;
    const char* windowState;
  } cases[] = {
      {{{"HOME", "/home/ann"}},
       "/home/ann/.local/share/quirk/disk",
       "/home/ann/.config/quirk/quirk.conf",
       "/home/ann/.local/state/quirk/window"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/conf"}, {"XDG_STATE_HOME", "/st"}},
       "/data/quirk/disk",
       "/conf/quirk/quirk.conf",
       "/st/quirk/window"},
      // Empty or relative: not set.
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", "conf"}, {"XDG_STATE_HOME", "st"}},
       "/home/ann/.local/share/quirk/disk",
       "/home/ann/.config/quirk/quirk.conf",
       "/home/ann/.local/state/quirk/window"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(defaultDiskFolder(fakeEnvironment(c.env)), c.disk);
    EXPECT_EQ(settingsFilePath(fakeEnvironment(c.env)), c.settings);
    EXPECT_EQ(windowStatePath(fakeEnvironment(c.env)), c.windowState);
  }
}

TEST(UserFiles, ASettingsFileIsReadWhenThere) {
  const test::TempDisk temp;
  const std::filesystem::path& folder = temp.path();
  // A missing settings file is normal and gives nothing, but a folder in its place is an error.
  EXPECT_FALSE(readSettingsFile(folder / "none.conf", "/h"));
  EXPECT_THROW(readSettingsFile(folder, "/h"), OptionError);
}

// The user's files are read as the disk reads: nothing there can block quirk, make it
// read without end, or take it down.
TEST(UserFiles, OnlyARegularFileOfSaneSizeIsRead) {
  namespace fs = std::filesystem;
  const test::TempDisk temp;
  const fs::path& root = temp.path();
  // A real FIFO without a writer: a reader that simply opened it would block the whole test.
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", root / "zero");
  fs::create_symlink(root / "fifo", root / "to-fifo");
  fs::create_directory(root / "folder");
  // One byte over the limit here and exactly the limit in the next file, so an off-by-one in the
  // size check fails one of them.
  temp.write("huge", std::string(kUserFileMaxBytes + 1, '#'));
  temp.write("full", std::string(kUserFileMaxBytes, '#'));
  temp.write("conf", "display = headless\n");
  fs::create_symlink(root / "conf", root / "linked");  // as a dotfiles folder links it
  fs::create_symlink(root / "gone", root / "dangling");
  const std::pair<const char*, const char*> refused[] = {
      {"fifo", "it is not a regular file"},    {"zero", "it is not a regular file"},
      {"to-fifo", "it is not a regular file"}, {"folder", "it is a folder"},
      {"huge", "it is larger than 64 KiB"},
  };
  // Every bad file goes through both readers. The failure line after each call is reached only
  // when the call did not throw.
  for (const auto& [name, reason] : refused) {
    try {
      readUserFile(root / name);
      ADD_FAILURE() << name << " was read";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), reason) << name;
    }
    try {
      readSettingsFile(root / name, "/h");
      ADD_FAILURE() << name << " was read";
    } catch (const OptionError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot read the settings file " + (root / name).string() + ": " + reason);
    }
  }
  // A missing result becomes an empty string, so it fails as a size of 0.
  EXPECT_EQ(readUserFile(root / "full").value_or("").size(), kUserFileMaxBytes);
  EXPECT_EQ(readUserFile(root / "linked"), "display = headless\n");
  EXPECT_EQ(readUserFile(root / "dangling"), std::nullopt);
  EXPECT_EQ(readUserFile(root / "missing"), std::nullopt);
  // A path that runs through a plain file counts as missing, not as an error.
  EXPECT_EQ(readUserFile(root / "conf" / "under-a-file"), std::nullopt);
}

TEST(UserFiles, MakeDiskFolderMakesParentsOnceAndRefusesAFile) {
  const test::TempDisk temp;
  // Does not exist yet, so the first call has to make three folders: disk, a and b.
  const std::filesystem::path root = temp.path() / "disk";
  EXPECT_TRUE(makeDiskFolder(root / "a" / "b"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b"));
  // The result tells whether the folder was made by this call, so the second call returns false.
  EXPECT_FALSE(makeDiskFolder(root / "a" / "b"));
  { std::ofstream(root / "file") << "x"; }
  EXPECT_THROW(makeDiskFolder(root / "file"), std::runtime_error);
}

}  // namespace
}  // namespace quirk
