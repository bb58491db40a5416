#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/bios.h"
#include "machine/chain.h"
#include "machine/clock.h"
#include "machine/disk.h"
#include "machine/frontend.h"
#include "machine/keyboard.h"
#include "machine/keyscript.h"
#include "machine/screen.h"
#include "machine/tonelog.h"
#include "machine/trace.h"

namespace quirk {

struct MachineConfig {
  std::filesystem::path disk;  // the host folder the programs see as theirs; quirk names it
  Adapter adapter = Adapter::ega;
  std::vector<std::pair<int, int>> biosBytes;  // offset, value; after the adapter's
  std::optional<double> clockSeconds;          // time of day at power-on
  std::optional<KeyScript> keys;
  bool mute = false;
  // The tone log keeps the tones that start in the first this many ticks (what an audio
  // file holds), so that a long run that records none keeps none.
  double toneLogTicks = std::numeric_limits<double>::infinity();
  std::string tracePath;
};

class Machine;

// A program is a plain function run on the machine; a fresh run starts from nothing but
// the block a chain brought.
using Program = std::function<void(Machine&, const std::optional<ChainData>& block)>;

// The virtual PC: screen, keyboard, BIOS bytes, clock, speaker, disk and the programs
// it can run. One process is one machine.
class Machine final : private InputSink {
 public:
  Machine(MachineConfig config, FrontEnd& frontEnd);

  // --- Hardware -------------------------------------------------------------------
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  BiosData& bios() { return bios_; }
  const BiosData& bios() const { return bios_; }
  Keyboard& keyboard() { return keyboard_; }
  Disk& disk() { return disk_; }
  const TickClock& clock() const { return clock_; }
  const ToneLog& toneLog() const { return toneLog_; }
  void setSpeaker(Speaker* speaker) { speaker_ = speaker; }
  void trace(std::string_view text) { trace_.event(clock_.now(), text); }
  // Closes the trace file after power-off; throws std::runtime_error when a write failed.
  void finishTrace() { trace_.finish(); }

  // --- Services behind the programs' run-time calls ---------------------------------
  // One keyboard poll: types the next scripted key when the buffer is empty and its
  // time has come; "" when there is no key. A poll that finds nothing twice in one tick
  // sleeps to the next tick, so a polling loop costs no CPU.
  std::string pollKey();
  // Empties the buffer without polling, so it never types a scripted key.
  void drainKeys() { keyboard_.clear(); }
  // Sleeps until a key may be there: to the tick of the next scripted key, so a long
  // pause costs nothing, or (script done) until the host has a key; a host key or a
  // pending Caps Lock trap ends the sleep, and a pending trap wakes it at the next tick.
  void idleForKey();
  // Polls until a key comes and takes it; afterIdle runs after each sleep (the
  // run-time's Caps Lock trap).
  std::string waitKey(const std::function<void()>& afterIdle = {});
  // The tone for its ticks (32767 Hz is silence); returns when it is over.
  void playTone(int frequencyHz, double ticks);
  // Seconds since midnight; a read that finds the same tick as the read before it
  // sleeps to the next tick.
  double timerSeconds();
  // 0 <= x < 1, the same sequence on every run.
  double randomUnit();
  // Shows the screen on the front end (it sends only what changed); the screen's record
  // of what was drawn starts again from there.
  void present() {
    frontEnd_.present(screen_);
    screen_.restartDrawnRecord();
  }
  // The program did something other than poll: the next poll or timer read starts a
  // fresh look rather than continuing a polling loop.
  void noteStep() {
    emptyPollTick_.reset();
    timerReadTick_.reset();
  }

  // --- Programs -----------------------------------------------------------------------
  void install(std::string name, Program program);
  bool hasProgram(std::string_view name) const;
  // Runs the program and every program it chains to, until one ends or fails. A failure
  // shows its report on the screen and in the trace; PowerOff passes through. Each
  // program starts without a Caps Lock trap, and the last one's goes with it.
  void runProgram(std::string_view name, std::optional<ChainData> block = std::nullopt);
  // One more batch line, or a chain to the next program. A headless machine that goes
  // through kRunsWithoutKey of them with no keyboard poll in between would loop for
  // ever: it reports that as the runner's fatal error and powers off. (A host that
  // starts programs one after another itself is counted by nobody.)
  void countRun(std::string_view runner);
  static constexpr int kRunsWithoutKey = 10000;
  // Takes what the host has for the machine (keys, a request to power off) without
  // waiting; throws PowerOff when the machine is to go off.
  void serviceHost() { pumpInput(); }
  // A batch file hands over to itself: a headless machine whose key script is used up
  // powers off here, as at a key wait, rather than loop for ever.
  void batchHandover();

  // Switches the machine off: traces it and tells the front end.
  void powerOff();
  // The machine is off when this throws PowerOff; front ends ask for it through input.
  [[noreturn]] void requestPowerOff();

  // Types any {early} keys that stand first in the script (type-ahead after a command).
  void typeEarlyKeys();
  // Why the key script's file ended before its end, if it did: then the script ended
  // there.
  std::optional<std::string> keyScriptFailure() const;

 private:
  // What sets a machine on the host's time (terminal, window, web) apart from one on the
  // virtual clock of a headless run, decided once from the front end.
  struct Pacing {
    bool hostClock = false;          // ticks follow the host's clock, else they move only when the machine waits
    bool scriptEndPowersOff = true;  // a used-up key script powers off, else the real keyboard takes over
    bool runawayGuard = true;        // kRunsWithoutKey runs without a key poll are a fatal error
    bool speakerPlays = false;       // tones sound on the host's speaker
  };
  static Pacing pacingFor(const FrontEnd& frontEnd);

  void keyPressed(const KeyPress& key) override;
  void powerOffRequested() override { powerOffPending_ = true; }

  void runChain(std::string_view name, std::optional<ChainData> block);
  void typeScriptedKey();
  // Ticks since power-on at which the next scripted key (or the power-off after the
  // script) is due; none when the script is done.
  std::optional<double> nextScriptedTick();
  void pressScripted(const ScriptedKey& key);
  // Waits until the tick; with stopOnKey also until a key is in the buffer.
  void sleepUntil(double tick, bool stopOnKey);
  void pumpInput();
  void checkPowerOff();
  // The report of a fatal error: in the trace, and on the screen at the cursor.
  void showFatal(std::string_view program, std::string_view message);

  MachineConfig config_;
  FrontEnd& frontEnd_;
  Pacing pacing_;
  Screen screen_;
  BiosData bios_;
  Keyboard keyboard_;
  Disk disk_;
  TickClock clock_;
  Trace trace_;
  ToneLog toneLog_;
  Speaker* speaker_ = nullptr;

  std::map<std::string, std::pair<std::string, Program>> programs_;  // by lower-case name

  // Key script progress.
  std::unique_ptr<KeyScriptReader> script_;
  double lastScriptedTick_ = 0;
  bool scriptDone_ = false;

  // Idle detection for polling loops.
  std::optional<long long> emptyPollTick_;
  std::optional<long long> timerReadTick_;

  int runsWithoutKey_ = 0;
  std::uint32_t random_ = 0x50000;
  bool powerOffPending_ = false;
  bool poweredOff_ = false;
};

}  // namespace quirk
