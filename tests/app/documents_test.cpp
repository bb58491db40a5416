// The documents list the prompt's commands as the program table has them: the README,
// docs/COMMAND.md and the man page, each in one sentence.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/programs.h"
#include "tests/support/tempdisk.h"

namespace quirk {
namespace {

// "GO, SETUP, ..., DEL name (or ERASE name) and EXIT": the table's prompt commands with
// their usage, in its order; a row doing what the row before it does is its other name.
std::string promptCommandList(CommandTable table) {
  std::vector<std::string> items;
  Builtin previous = nullptr;
  for (const Command& command : table) {
    if (!command.atPrompt || command.usage.empty()) continue;
    if (command.builtin != nullptr && command.builtin == previous) {
      items.back() += " (or " + std::string(command.usage) + ")";
      continue;
    }
    items.emplace_back(command.usage);
    previous = command.builtin;
  }
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) list += i + 1 == items.size() ? " and " : ", ";
    list += items[i];
  }
  return list;
}

// The running text of a Markdown file: without its code marks, one blank between words.
std::string markdownText(const std::string& source) {
  std::string text = std::regex_replace(source, std::regex("`"), "");
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The running text of a roff page: its requests' arguments without quotes, one blank
// between words and none before a comma or a closing bracket.
std::string roffText(const std::string& source) {
  std::string text;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".", 0) == 0) {
      const std::size_t space = line.find(' ');
      line = space == std::string::npos ? "" : std::regex_replace(line.substr(space + 1), std::regex("\""), "");
    }
    text += line + " ";
  }
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
  return std::regex_replace(text, std::regex(R"( ([,)]))"), "$1");
}

struct DocumentCase {
  const char* name;
  std::string path;
  std::string (*text)(const std::string& source);
  const char* lead;  // the words before the list
};

void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.name; }

class PromptCommandDocs : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(PromptCommandDocs, ListTheTablesCommands) {
  const DocumentCase& c = GetParam();
  const std::string source = test::slurp(c.path);
  ASSERT_FALSE(source.empty()) << c.path;
  const std::string text = c.text(source);
  const std::size_t at = text.find(c.lead);
  ASSERT_NE(at, std::string::npos) << c.path << " has no \"" << c.lead << "\"";
  const std::string list = promptCommandList(commandTable());
  ASSERT_NE(list.find(" and EXIT"), std::string::npos) << list;
  EXPECT_EQ(text.substr(at + std::string(c.lead).size(), list.size()), list) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Documents, PromptCommandDocs,
                         ::testing::Values(DocumentCase{"readme", std::string(QUIRK_SOURCE_DIR) + "/README.md",
                                                        markdownText, "The prompt takes "},
                                           DocumentCase{"command", std::string(QUIRK_SOURCE_DIR) + "/docs/COMMAND.md",
                                                        markdownText, "When it ends the prompt A> takes "},
                                           DocumentCase{"manPage", QUIRK_MAN_PAGE, roffText, "the prompt A> takes "}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirk
