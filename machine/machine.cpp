/*
 * Runs installed programs by name, following chains from one to the next, and supplies them with
 * keys, tones, time and random numbers. Keys from the script and from the front end meet in one
 * keyboard buffer, which pollKey() empties a code at a time. Key waits, tones and timer reads pass
 * their time in sleepUntil(), which jumps a virtual clock forward or waits in the front end on the
 * host clock. Switching off travels as a PowerOff exception that runChain() lets through, so it
 * can surface from any call that looks for input.
 */
#include "machine/machine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <exception>

#include "machine/errors.h"
#include "machine/number.h"
#include "machine/text.h"

namespace quirk {
namespace {

double hostSecondsOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}

// Headless machines start at noon unless told otherwise, so every run is the same.
double startSeconds(const MachineConfig& config, bool hostClock) {
  if (config.clockSeconds) return *config.clockSeconds;
  return hostClock ? hostSecondsOfDay() : 12 * 3600.0;
}

}  // namespace

Machine::Pacing Machine::pacingFor(const FrontEnd& frontEnd) {
  if (!frontEnd.realTime()) return Pacing{};
  return Pacing{.hostClock = true, .scriptEndPowersOff = false, .runawayGuard = false, .speakerPlays = true};
}

Machine::Machine(MachineConfig config, FrontEnd& frontEnd)
    : config_(std::move(config)),
      frontEnd_(frontEnd),
      pacing_(pacingFor(frontEnd)),
      bios_(config_.adapter),
      keyboard_(bios_),
      disk_(config_.disk),
      clock_(pacing_.hostClock, startSeconds(config_, pacing_.hostClock)),
      trace_(config_.tracePath) {
  for (const auto& [offset, value] : config_.biosBytes) bios_.poke(offset, value);
  // Files a killed writer left half in place, which the disk's start put in place whole.
  if (!disk_.finishedAtStart().empty()) {
    std::string finished = "finish";
    for (const std::string& name : disk_.finishedAtStart()) finished += " " + traceValue(name);
    trace(finished);
  }
  // Hooked up after the configured bytes are poked, so those pokes cannot reach this callback.
  bios_.onCapsChange([this](bool on) { trace(on ? "caps on" : "caps off"); });
  // A machine whose script end powers it off, given no script, has an empty one: it
  // powers off at its first wait for a key.
  if (!config_.keys && pacing_.scriptEndPowersOff) config_.keys = KeyScript{};
  scriptDone_ = !config_.keys.has_value();
  if (config_.keys) script_ = std::make_unique<KeyScriptReader>(*config_.keys);
}

// --- Keys ---------------------------------------------------------------------------

void Machine::keyPressed(const KeyPress& key) { keyboard_.press(key); }

void Machine::pressScripted(const ScriptedKey& key) {
  keyboard_.press(key.key);
  // The next key's pause counts from here, the moment this key was typed, not from when it was
  // due.
  lastScriptedTick_ = clock_.now();
}

void Machine::typeEarlyKeys() {
  if (scriptDone_) return;
  for (const ScriptedKey* next = script_->peek(); next != nullptr && next->early; next = script_->peek()) {
    // Copied first: the pointer may lead to the reader's single read-ahead slot, which the next
    // peek() can overwrite.
    const ScriptedKey key = *next;
    script_->next();
    pressScripted(key);
  }
}

void Machine::typeScriptedKey() {
  if (scriptDone_) return;
  const ScriptedKey* next = script_->peek();
  if (next == nullptr) {
    // With the last key at tick 100 and a trailing pause of 18, calls before tick 118 change
    // nothing.
    if (clock_.now() < lastScriptedTick_ + script_->trailingPauseTicks()) return;
    // This throws, so scriptDone_ is set only on a machine that stays on after its script.
    if (pacing_.scriptEndPowersOff) requestPowerOff();
    scriptDone_ = true;  // the real keyboard takes over
    return;
  }
  if (clock_.now() < lastScriptedTick_ + next->pauseTicks) return;
  const ScriptedKey key = *next;
  script_->next();
  pressScripted(key);
  // Early keys go into the buffer together with the key before them, without waiting for another
  // poll.
  typeEarlyKeys();
}

// Looks at the script without typing from it: the machine powers off here only if no key is left
// and the trailing pause has run out.
void Machine::batchHandover() {
  pumpInput();
  if (!pacing_.scriptEndPowersOff || scriptDone_) return;
  if (script_->peek() == nullptr && clock_.now() >= lastScriptedTick_ + script_->trailingPauseTicks()) {
    requestPowerOff();
  }
}

std::optional<std::string> Machine::keyScriptFailure() const { return script_ ? script_->failure() : std::nullopt; }

void Machine::pumpInput() {
  // Headless too: a signal asks it to power off through its front end.
  frontEnd_.waitForInput(TickClock::Host::now(), *this);
  checkPowerOff();
}

// The request is kept as a flag until the front end has returned, and becomes the exception only
// here.
void Machine::checkPowerOff() {
  if (powerOffPending_) requestPowerOff();
}

std::string Machine::pollKey() {
  // Any poll resets the runaway count, even one that finds no key.
  runsWithoutKey_ = 0;
  pumpInput();
  if (keyboard_.empty()) typeScriptedKey();
  std::string key = keyboard_.take();
  if (!key.empty()) {
    emptyPollTick_.reset();
    return key;
  }
  const auto tick = static_cast<long long>(std::floor(clock_.now()));
  // A second empty poll within one tick sleeps to the next, so a program looping on this neither
  // spins nor stalls a virtual clock. Empty polls at 40.2 and 40.7 both floor to 40, and the
  // second sleeps until 41. A key arriving in that sleep stays buffered for the next poll.
  if (emptyPollTick_ == tick) {
    sleepUntil(std::floor(clock_.now()) + 1, true);
    emptyPollTick_.reset();
  } else {
    emptyPollTick_ = tick;
  }
  return key;
}

std::optional<double> Machine::nextScriptedTick() {
  if (scriptDone_) return std::nullopt;
  if (const ScriptedKey* next = script_->peek()) return lastScriptedTick_ + next->pauseTicks;
  return lastScriptedTick_ + script_->trailingPauseTicks();
}

void Machine::idleForKey() {
  // A pending Caps Lock trap runs at the next tick, whatever else is due. Otherwise
  // only the next scripted key can come (waking a tick at a time would reach the same
  // whole tick) or, once the script is done, the host's own keys.
  double wake = std::floor(clock_.now()) + 1;
  if (!keyboard_.capsTrapPending()) {
    if (const std::optional<double> next = nextScriptedTick()) {
      // At tick 40.5 with a key due at 43.2 this gives max(41, 44) = 44, the first whole tick at
      // which the key may be typed.
      wake = std::max(wake, std::ceil(*next));
    } else {
      // An hour is only an upper bound, since on the host clock a key press ends the sleep early.
      wake = clock_.now() + 3600 * kTicksPerSecond;
    }
  }
  sleepUntil(wake, true);
  // Time has been waited out already, so the next empty poll must not count as the second of its
  // tick.
  emptyPollTick_.reset();
}

std::string Machine::waitKey(const std::function<void()>& afterIdle) {
  noteStep();
  present();
  for (;;) {
    std::string key = pollKey();
    if (!key.empty()) return key;
    idleForKey();
    // Runs after every idle and before the next poll, so a key that ended the idle is still in the
    // buffer here.
    if (afterIdle) afterIdle();
  }
}

void Machine::sleepUntil(double tick, bool stopOnKey) {
  present();
  if (!pacing_.hostClock) {
    clock_.advanceTo(tick);
    return;
  }
  // The front end may return early with input, so the wait resumes until the tick is reached or,
  // with stopOnKey, a key or Caps Lock trap is there.
  while (clock_.now() < tick) {
    trace_.flush();  // a machine waiting on the host has its trace out, for whoever watches it
    frontEnd_.waitForInput(clock_.hostTimeOf(tick), *this);
    checkPowerOff();
    if (stopOnKey && (!keyboard_.empty() || keyboard_.capsTrapPending())) return;
  }
}

// --- Speaker, clock, random -----------------------------------------------------------

void Machine::playTone(int frequencyHz, double ticks) {
  trace("tone " + std::to_string(frequencyHz) + " " + formatNumber(ticks));
  const double start = clock_.now();
  const bool audible = frequencyHz != 32767 && frequencyHz > 0 && !config_.mute;
  // Silent tones are logged too, with frequency 0, so that rests keep their length in the log.
  if (ticks > 0 && start < config_.toneLogTicks) toneLog_.segments.push_back({start, ticks, audible ? frequencyHz : 0});
  Speaker* const speaker = audible && pacing_.speakerPlays ? speaker_ : nullptr;
  if (speaker != nullptr) speaker->start(frequencyHz);
  // Keys do not cut a tone short; they collect in the buffer. A negative length counts as zero.
  sleepUntil(start + std::max(ticks, 0.0), false);
  if (speaker != nullptr) speaker->stop();
}

double Machine::timerSeconds() {
  pumpInput();
  // A second read within the same tick waits for the next one, so a loop watching the timer sees
  // it move even on a virtual clock.
  if (timerReadTick_ == clock_.tickOfDay()) sleepUntil(clock_.nextTick(), false);
  timerReadTick_ = clock_.tickOfDay();
  return clock_.secondsSinceMidnight();
}

double Machine::randomUnit() {
  // A 24-bit linear congruential generator, never seeded.
  random_ = (random_ * 214013u + 2531011u) & 0xFFFFFFu;
  // The mask keeps random_ below 2^24, so the result is at least 0 and below 1; a state of 2531011
  // gives about 0.1509.
  return static_cast<double>(random_) / 16777216.0;
}

// --- Programs -------------------------------------------------------------------------

void Machine::install(std::string name, Program program) {
  // Taken before name is moved from. Lookups ignore case, while the spelling given here is kept
  // for traces and reports; installing the same name again replaces the program.
  const std::string key = toLower(name);
  programs_[key] = {std::move(name), std::move(program)};
}

bool Machine::hasProgram(std::string_view name) const { return programs_.count(toLower(name)) != 0; }

void Machine::runProgram(std::string_view name, std::optional<ChainData> block) {
  runChain(name, std::move(block));
  // runChain() disarms before each program, and this covers the last one, so no trap outlives the
  // run.
  keyboard_.armCapsTrap(false);
}

void Machine::countRun(std::string_view runner) {
  if (!pacing_.runawayGuard || ++runsWithoutKey_ < kRunsWithoutKey) return;
  showFatal(runner, "Stopped after " + std::to_string(kRunsWithoutKey) + " runs without a key");
  requestPowerOff();
}

void Machine::runChain(std::string_view name, std::optional<ChainData> block) {
  std::string current(name);
  // A loop rather than recursion: each program has fully unwound before its successor starts, so
  // long chains do not deepen the stack.
  for (;;) {
    auto it = programs_.find(toLower(current));
    if (it == programs_.end()) return;
    const std::string& program = it->second.first;
    keyboard_.armCapsTrap(false);
    trace("start " + program);
    try {
      it->second.second(*this, block);
      trace("end " + program);
      return;
    } catch (ChainRequest& chain) {
      trace("chain " + chain.target + (chain.block ? " " + chain.block->traceText : ""));
      // Checked before the jump, so the report names the program that asked for the missing one.
      if (!hasProgram(chain.target)) {
        showFatal(program, "Program not found: " + chain.target);
        return;
      }
      countRun(program);
      current = chain.target;
      block = std::move(chain.block);
    } catch (const ProgramEnd&) {
      trace("end " + program);
      return;
    } catch (const FatalError& error) {
      showFatal(program, error.what());
      return;
    } catch (const std::exception& error) {
      showFatal(program, std::string("Internal error: ") + error.what());
      return;
    }
  }
}

void Machine::showFatal(std::string_view program, std::string_view message) {
  trace("fatal " + traceValue(program) + " " + traceValue(message));
  constexpr int kReportFg = 15;
  constexpr int kReportBg = 0;
  // Starts the report on a fresh row when the program left the cursor partway along one.
  if (screen_.cursorColumn() > 1) screen_.newLine(kReportFg, kReportBg);
  for (const std::string& row : wrapWords(message, static_cast<std::size_t>(kColumns))) {
    screen_.putText(row, kReportFg, kReportBg);
    screen_.newLine(kReportFg, kReportBg);
  }
  present();
}

void Machine::requestPowerOff() { throw PowerOff{}; }

void Machine::powerOff() {
  // Later calls do nothing, so the front end is shut down once and the tone log keeps its first
  // end time.
  if (poweredOff_) return;
  poweredOff_ = true;
  toneLog_.endTicks = clock_.now();
  trace("poweroff");
  trace_.flush();
  frontEnd_.shutdown();
}

}  // namespace quirk
