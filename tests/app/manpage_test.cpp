// The man page says what --help says: the same options and the same keys.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "app/options.h"
#include "app/optiontable.h"
#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

std::string manPage() {
  const std::string text = test::slurp(QUIRK_MAN_PAGE);
  // roff writes a plain hyphen as \-.
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

std::set<std::string> longOptions(const std::string& text) {
  std::set<std::string> names;
  const std::regex option(R"((^|[^a-z-])(--[a-z][a-z0-9-]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) names.insert((*it)[2]);
  return names;
}

// The first column of the lines under "keys:", each name on its own.
std::vector<std::string> helpKeys(const std::string& help) {
  std::vector<std::string> keys;
  std::istringstream lines(help.substr(help.find("\nkeys:\n") + 7));
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::string names = line.substr(0, line.find("   ", 2));
    std::istringstream split(names);
    for (std::string name; std::getline(split, name, ',');) keys.push_back(name.substr(name.find_first_not_of(' ')));
  }
  return keys;
}

TEST(ManPage, NamesTheOptionsOfHelp) {
  ASSERT_NE(manPage().find(".TH QUIRK 6"), std::string::npos);
  EXPECT_EQ(longOptions(manPage()), longOptions(usageText()));
}

TEST(ManPage, NamesTheKeysOfHelp) {
  const std::string page = manPage();
  const std::string keysSection = page.substr(page.find(".SH KEYS"), page.find(".SH", page.find(".SH KEYS") + 1));
  const std::vector<std::string> keys = helpKeys(usageText());
  ASSERT_FALSE(keys.empty());
  for (const std::string& key : keys) EXPECT_NE(keysSection.find(key), std::string::npos) << key;
}

}  // namespace
}  // namespace quirk

namespace quirk {
namespace {

// docs/COMMAND.md's option table has a row for each option of the table, and no other.
TEST(CommandDoc, NamesTheOptionsOfTheTable) {
  std::set<std::string> documented;
  std::istringstream lines(test::slurp(std::string(QUIRK_SOURCE_DIR) + "/docs/COMMAND.md"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `--", 0) == 0) documented.merge(longOptions(line.substr(0, line.find(" | ", 2))));
  }
  std::set<std::string> table;
  for (const OptionRow& row : optionTable()) table.insert("--" + std::string(row.name));
  EXPECT_EQ(documented, table);
}

}  // namespace
}  // namespace quirk
