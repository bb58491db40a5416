#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/boot.h"
#include "tests/support/golden.h"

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

inline std::string goldenPath(const std::string& name) {
  return std::string(QUIRK_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
}

}  // namespace quirk::test
