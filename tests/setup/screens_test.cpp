#include "tests/setup/setuptest.h"

namespace quirk::test {
namespace {

struct GoldenCase {
  const char* golden;
  std::string keys;
};

std::ostream& operator<<(std::ostream& os, const GoldenCase& c) { return os << c.golden; }

class SetupScreens : public ::testing::TestWithParam<GoldenCase> {};

// Whole screens, cell for cell and colour for colour, from a run without a settings
// file on EGA with Enter at every step.
TEST_P(SetupScreens, MatchGolden) {
  TempDisk disk;
  expectGoldenScreen(runSetup(disk, GetParam().keys), GetParam().golden);
}

INSTANTIATE_TEST_SUITE_P(Golden, SetupScreens,
                         ::testing::Values(
                             // Waiting at the units question.
                             GoldenCase{"setup-questions", repeat("{Enter}", 3)},
                             GoldenCase{"setup-picker", repeat("{Enter}", 4)},
                             GoldenCase{"setup-summary", repeat("{Enter}", 5)},
                             GoldenCase{"setup-closing", repeat("{Enter}", 6)}),
                         [](const auto& info) {
                           std::string name = info.param.golden;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace quirk::test
