// The machine's own services, driven on a virtual clock without any program.
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

#include "machine/errors.h"

namespace quirk {
namespace {

class VirtualHost final : public FrontEnd {
 public:
  bool realTime() const override { return false; }
  void present(const Screen&) override {}
  void waitForInput(std::chrono::steady_clock::time_point, InputSink&) override {}
};

struct WaitCase {
  const char* name;
  double busyTicks;  // spent before the first wait
  const char* keys;
  double typedAt;  // the tick at which the wait gets its key
  double offAt;    // the tick at which a second wait finds the script done and powers off
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class KeyWait : public ::testing::TestWithParam<WaitCase> {};

// An idle headless machine sleeps straight to its next scripted key, and gets it at the
// same tick as a wait that woke at every tick would: the first whole tick after the
// wait began at which the key is due.
TEST_P(KeyWait, GetsTheScriptedKeyAtTheTickItIsDue) {
  const WaitCase& c = GetParam();
  VirtualHost host;
  MachineConfig config;
  config.keys = KeyScript::parse(c.keys);
  Machine machine(config, host);
  double typedAt = -1;
  machine.install("WAIT", [&](Machine& m, const std::optional<ChainData>&) {
    m.playTone(32767, c.busyTicks);
    m.waitKey();
    typedAt = m.clock().now();
    m.waitKey();
  });
  EXPECT_THROW(machine.runProgram("WAIT"), PowerOff);
  EXPECT_EQ(typedAt, c.typedAt);
  EXPECT_EQ(machine.clock().now(), c.offAt);
}

INSTANTIATE_TEST_SUITE_P(Machine, KeyWait,
                         ::testing::Values(WaitCase{"dueAtOnce", 0.5, "{pause 0.2}x", 0.5, 0.5},
                                           WaitCase{"wholePause", 0.5, "{pause 3}x", 3, 3},
                                           WaitCase{"fractionalPause", 0.5, "{pause 2.5}x", 3, 3},
                                           WaitCase{"pauseAfterCapsLock", 0.5, "{CapsLock}{pause 10}x", 11, 11},
                                           WaitCase{"trailingPause", 0.5, "x{pause 2.5}", 0.5, 3},
                                           WaitCase{"longPauses", 0, "{pause 1000000000}x{pause 1000000000}", 1e9,
                                                    2e9}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a Caps Lock trap waiting, the wait wakes at the next tick, where the trap runs,
// as it always did; only then does it sleep on to the key.
TEST(Machine, ACapsLockTrapRunsAtTheNextTickBeforeTheSleepToTheKey) {
  VirtualHost host;
  MachineConfig config;
  config.biosBytes = {{bios::kKeyboardFlags, bios::kCapsLockBit}};
  config.keys = KeyScript::parse("{CapsLock}{pause 10}x");
  Machine machine(config, host);
  std::vector<double> trapsAt;
  double typedAt = -1;
  machine.install("TRAP", [&](Machine& m, const std::optional<ChainData>&) {
    m.keyboard().armCapsTrap(true);
    m.waitKey([&] {
      if (m.keyboard().takeCapsTrap()) trapsAt.push_back(m.clock().now());
    });
    typedAt = m.clock().now();
  });
  machine.runProgram("TRAP");
  EXPECT_EQ(trapsAt, std::vector<double>{1});
  EXPECT_EQ(typedAt, 10);
}

// A front end on the host's clock whose user presses Caps Lock and nothing more. It
// never waits long: asked to wait past a second, it powers the machine off instead.
class CapsLockOnce final : public FrontEnd {
 public:
  bool realTime() const override { return true; }
  void present(const Screen&) override {}
  void waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) override {
    if (!pressed_) {
      pressed_ = true;
      sink.keyPressed(KeyPress::capsLock());
    } else if (deadline > std::chrono::steady_clock::now() + std::chrono::seconds(1)) {
      sink.powerOffRequested();
    } else {
      std::this_thread::sleep_until(deadline);
    }
  }

 private:
  bool pressed_ = false;
};

// The trap runs between steps, not when the user next happens to touch a key: a letter
// typed after Caps Lock then takes its case from the Caps Lock the trap put back.
TEST(Machine, OnTheHostClockACapsLockTrapRunsAtTheNextTickWithNoFurtherKey) {
  CapsLockOnce host;
  MachineConfig config;
  config.biosBytes = {{bios::kKeyboardFlags, bios::kCapsLockBit}};
  Machine machine(config, host);
  bool trapRan = false;
  machine.install("TRAP", [&](Machine& m, const std::optional<ChainData>&) {
    m.keyboard().armCapsTrap(true);
    m.waitKey([&] {
      if (!m.keyboard().takeCapsTrap()) return;
      trapRan = true;
      throw ProgramEnd{};
    });
  });
  EXPECT_NO_THROW(machine.runProgram("TRAP"));
  EXPECT_TRUE(trapRan);
}

// A program that chains to itself and never asks for a key would loop for ever.
TEST(Machine, ChainsWithNoKeyPollStopAfterTheLimitWithAReport) {
  VirtualHost host;
  Machine machine(MachineConfig{}, host);
  int starts = 0;
  machine.install("LOOP", [&starts](Machine&, const std::optional<ChainData>&) {
    ++starts;
    throw ChainRequest{"LOOP", std::nullopt};
  });
  EXPECT_THROW(machine.runProgram("LOOP"), PowerOff);
  EXPECT_EQ(starts, Machine::kRunsWithoutKey);
  std::string report;
  for (int column = 1; column <= kColumns; ++column) report += static_cast<char>(machine.screen().cell(1, column).ch);
  EXPECT_EQ(report, "Stopped after 10000 runs without a key  ");
}

// Never seeded: every run deals the same numbers from power-on, in 24 bits.
TEST(Machine, RandomUnitDealsTheSameNumbersFromPowerOn) {
  VirtualHost host;
  Machine machine(MachineConfig{}, host);
  for (const double expected : {1547971.0, 5541498.0, 7297877.0, 1712324.0, 14175351.0, 5395806.0}) {
    EXPECT_EQ(machine.randomUnit(), expected / 16777216.0);
  }
}

// The tone log holds what an audio file can: the tones that start before its end, and
// none when there is no file.
TEST(Machine, ToneLogKeepsTheTonesBeforeItsEnd) {
  for (const double keptTicks : {0.0, 2.0, 100.0}) {
    VirtualHost host;
    MachineConfig config;
    config.toneLogTicks = keptTicks;
    Machine machine(config, host);
    machine.install("TONES", [](Machine& m, const std::optional<ChainData>&) {
      for (int hz : {440, 32767, 880, 1000}) m.playTone(hz, 1);
    });
    machine.runProgram("TONES");
    const std::size_t kept = keptTicks == 0 ? 0 : keptTicks == 2 ? 2 : 4;
    ASSERT_EQ(machine.toneLog().segments.size(), kept) << keptTicks;
    for (std::size_t i = 0; i < kept; ++i) EXPECT_EQ(machine.toneLog().segments[i].startTicks, i) << keptTicks;
  }
}

}  // namespace
}  // namespace quirk
