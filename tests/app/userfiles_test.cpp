#include "app/userfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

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
  EXPECT_FALSE(readSettingsFile(folder / "none.conf", "/h"));
  EXPECT_THROW(readSettingsFile(folder, "/h"), OptionError);
}

TEST(UserFiles, MakeDiskFolderMakesParentsOnceAndRefusesAFile) {
  const test::TempDisk temp;
  const std::filesystem::path root = temp.path() / "disk";
  EXPECT_TRUE(makeDiskFolder(root / "a" / "b"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b"));
  EXPECT_FALSE(makeDiskFolder(root / "a" / "b"));
  { std::ofstream(root / "file") << "x"; }
  EXPECT_THROW(makeDiskFolder(root / "file"), std::runtime_error);
}

}  // namespace
}  // namespace quirk
