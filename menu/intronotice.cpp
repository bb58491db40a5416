#include <array>
#include <string>
#include <string_view>

#include "common/runtime.h"
#include "menu/picker7.h"

namespace quirk {
namespace {

constexpr int kRuleChar = 205;  // double horizontal line

// The first line finishes "This QUIRKOMATICS disk is being ", which does not leave room
// for it on its row, so it starts the next one.
// clang-format off
constexpr std::array<std::string_view, 8> kTerms = {
    "shared freely with families, schools",
    "and clubs. You may copy it and give it",
    "away, as long as every file stays on",
    "the disk unchanged and nobody is asked",
    "to pay for it. Please do not sell it,",
    "bundle it with anything for sale, or",
    "take out this notice. There is no fee",
    "and no guarantee: have fun with it!",
};

// Centred by their leading blanks.
constexpr std::array<std::string_view, 4> kContact = {
    "        Quirkworks Learning Co.",
    "             17 Marble Lane",
    "      Pebbleford Falls, Imaginaria",
    "        Telephone (555) 555-0142",
};
// clang-format on

}  // namespace

void showIntroNotice(Menu& menu) {
  Runtime& rt = menu.rt;
  const std::string rule(40, static_cast<char>(kRuleChar));

  // Keys typed during the start-up do not dismiss the notice.
  rt.drainKeys();
  rt.setScreenMode(0);
  rt.clearScreen();

  // Top rule and the product's terms.
  rt.setColors(12, 0);
  rt.putLine(rule);
  rt.putLine("");
  rt.setColors(11, 0);
  rt.putText("This ");
  rt.setColors(15, 0);
  rt.putText("QUIRKOMATICS");
  rt.setColors(11, 0);
  rt.putText(" disk is being ");
  for (std::string_view line : kTerms) rt.putLine(line);
  rt.putLine("");
  rt.putText("We encourage sharing ");
  rt.setColors(15, 0);
  rt.putText("QUIRKOMATICS ");
  rt.setColors(11, 0);
  rt.putLine("with other users. We hope you and your ");
  rt.putLine("kids enjoy the disk.");
  rt.putLine("");

  // Where to write to.
  rt.setColors(15, 0);
  for (std::string_view line : kContact) rt.putLine(line);
  rt.putLine("");

  // The prompt, and the bottom rule without a line break so nothing scrolls.
  rt.setColors(14, 0);
  rt.putLine("        Press Any Key To Continue ");
  rt.putLine("");
  rt.setColors(12, 0);
  rt.putText(rule);

  // Wait for a key; keys still waiting after the tone do not reach the splash.
  rt.waitKey();
  menu.beep(1000, 50);
  rt.drainKeys();
}

}  // namespace quirk
