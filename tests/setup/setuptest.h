#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/harness.h"

namespace quirk::test {

// Setup run from the prompt with the key script; the machine powers off at the first
// key wait after the script is used up, so the screen is the one then waiting.
inline RunResult runSetup(const TempDisk& disk, const std::string& keys, Adapter adapter = Adapter::ega,
                          std::vector<std::pair<int, int>> biosBytes = {}) {
  RunOptions options;
  options.command = "SETUP";
  options.keys = keys;
  options.adapter = adapter;
  options.biosBytes = std::move(biosBytes);
  return runHeadless(disk, options);
}

inline std::string repeat(const std::string& keys, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += keys;
  return out;
}

// The code page 437 characters of a run of cells.
inline std::string textAt(const Screen& screen, int row, int column, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c) out += static_cast<char>(screen.cell(row, c).ch);
  return out;
}

// Every cell of the run in one foreground and background.
inline ::testing::AssertionResult colorsAt(const Screen& screen, int row, int column, int length, int fg, int bg) {
  for (int c = column; c < column + length; ++c) {
    const Cell& cell = screen.cell(row, c);
    if (cell.fg != fg || cell.bg != bg) {
      return ::testing::AssertionFailure() << "row " << row << ", column " << c << " is " << int(cell.fg) << " on "
                                           << int(cell.bg) << ", not " << fg << " on " << bg;
    }
  }
  return ::testing::AssertionSuccess();
}

inline bool blankScreen(const Screen& screen) {
  for (int row = 1; row <= kRows; ++row) {
    if (textAt(screen, row, 1, kColumns) != std::string(kColumns, ' ')) return false;
  }
  return true;
}

// The settings file as setup writes it, from its seven lines.
inline std::string settingsFile(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Compares the screen with tests/golden/<name>.txt, in the --screen-dump layout.
// QUIRK_UPDATE_GOLDEN=1 rewrites the file instead, for a deliberate change of look:
//   QUIRK_UPDATE_GOLDEN=1 ./test_setup --gtest_filter='*Golden*'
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
