// The whole cycle a new user goes through: no settings, setup, GO, an activity, exit.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/boot.h"

namespace quirk {
namespace {

TEST(Cycle, FromAnEmptyDiskThroughSetupAndGoToAnActivityAndOut) {
  test::TempDisk disk;
  test::RunOptions options;
  options.exitWhenDone = false;
  options.adapter = Adapter::hercules;
  // Missing-settings key; setup: Enter at the four questions, the picker and
  // "Is this correct?"; the closing key; GO at the prompt; past the notice and splash;
  // R for Rocket Sled; a key in the activity; Esc in the menu.
  options.keys = "x{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}xgo{Enter}xxry{Esc}";
  const test::RunResult run = test::runHeadless(disk, options);

  EXPECT_EQ(disk.read("SETUP.dat"), test::SetupDat{.monitor = "0"}.text());
  EXPECT_EQ(disk.read("go.bat"), "ECHO OFF\r\nHINIT\r\nHON\r\nPICKER7\r\nHOFF\r\n");

  std::vector<std::string> flow;
  for (const std::string& event : run.events()) {
    if (event.rfind("run", 0) == 0 || event.rfind("start", 0) == 0 || event.rfind("end", 0) == 0 ||
        event.rfind("chain", 0) == 0) {
      flow.push_back(event.substr(0, event.find(" lastChoice")));
    }
  }
  EXPECT_EQ(flow, (std::vector<std::string>{"run PICKER7", "start PICKER7", "chain setup", "start setup", "end setup",
                                            "run go", "run ECHO OFF", "run HINIT", "run HON", "run PICKER7",
                                            "start PICKER7", "chain p3", "start p3", "chain PICKER7", "start PICKER7",
                                            "end PICKER7", "run HOFF"}));
  EXPECT_EQ(run.events().back(), "poweroff");
  EXPECT_EQ(run.bios[0x17] & 0x40, 0);  // both programs leave Caps Lock off
}

}  // namespace
}  // namespace quirk
