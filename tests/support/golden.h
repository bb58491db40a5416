#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace quirk::test {

// Compares the screen with tests/golden/<name>.txt, in the --screen-dump layout.
// QUIRK_UPDATE_GOLDEN=1 rewrites the file instead, for a deliberate change of look:
//   QUIRK_UPDATE_GOLDEN=1 ./test_<area> --gtest_filter='*Golden*'
// then review the diff of tests/golden/ before keeping it.
inline void expectGoldenScreen(const RunResult& result, const std::string& name) {
  const std::string path = std::string(QUIRK_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
  const char* update = std::getenv("QUIRK_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << result.dump;
    std::cout << "rewrote " << path << "; review its diff before keeping it\n";
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no golden file " << path << " (QUIRK_UPDATE_GOLDEN=1 makes it)";
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == result.dump) return;

  // Name the lines that differ, so the failure shows where.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> want = lines(expected.str());
  const std::vector<std::string> got = lines(result.dump);
  std::ostringstream report;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(none)";
    const std::string g = i < got.size() ? got[i] : "(none)";
    if (w != g) report << "line " << i + 1 << "\n  want: " << w << "\n  got:  " << g << "\n";
  }
  ADD_FAILURE() << "screen differs from " << path << ":\n" << report.str();
}

}  // namespace quirk::test
