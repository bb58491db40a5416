/*
 * Wraps text greedily, adding words to a row until the next one would pass the width.
 */
#include "machine/text.h"

#include <algorithm>

namespace quirk {

std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string word(text.substr(at, end - at));
    at = end + 1;
    // With width 3, "abcdefgh" gives the rows "abc" and "def", and "gh" is left to start the next
    // row.
    while (word.size() > width) {
      if (!row.empty()) rows.push_back(std::move(row));
      row.clear();
      rows.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!row.empty() && row.size() + 1 + word.size() > width) {
      rows.push_back(std::move(row));
      row.clear();
    }
    // Two blanks together yield an empty word, which still adds its blank here.
    if (!row.empty()) row += ' ';
    row += word;
  }
  if (!row.empty()) rows.push_back(std::move(row));
  return rows;
}

}  // namespace quirk
