#include "app/boot.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "app/modules.h"
#include "app/options.h"
#include "app/programs.h"
#include "app/stderrhold.h"
#include "frontend/files/dump.h"
#include "frontend/files/wav.h"
#include "frontend/headless/headless.h"
#include "machine/machine.h"
#ifdef QUIRK_HAVE_TERMINAL
#include "frontend/terminal/terminal.h"
#endif

namespace quirk {
namespace {

bool graphicalDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Passes everything to the terminal's front end and opens the speaker once the first
// screen is out: loading SDL beside the start-up made the first screen late.
class TerminalWithSpeaker final : public FrontEnd {
 public:
  TerminalWithSpeaker(std::unique_ptr<FrontEnd> terminal, BackgroundSpeaker* speaker)
      : terminal_(std::move(terminal)), speaker_(speaker) {}

  bool realTime() const override { return terminal_->realTime(); }
  void present(const Screen& screen) override {
    terminal_->present(screen);
    if (speaker_ != nullptr) speaker_->open();
  }
  void waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) override {
    terminal_->waitForInput(deadline, sink);
  }
  void shutdown() override { terminal_->shutdown(); }

 private:
  std::unique_ptr<FrontEnd> terminal_;
  BackgroundSpeaker* speaker_;
};

// Destroyed in reverse: the front end first, then the speaker, then stderr given back.
struct Host {
  std::unique_ptr<StderrHold> stderrHold;
  std::unique_ptr<Speaker> speaker;
  std::unique_ptr<FrontEnd> frontEnd;
};

Host makeHost(const Options& options) {
  Host host;
  Display display = options.display.value_or(graphicalDisplay() ? Display::window : Display::terminal);
  if (display == Display::window) {
    std::string error;
    const WindowModule* module = loadWindowModule(error);
    if (module != nullptr) host.frontEnd = module->makeWindowFrontEnd();
    if (!host.frontEnd) {
      if (options.display) throw std::runtime_error(module ? "cannot open a window on this display" : error);
      display = Display::terminal;
    } else if (!options.machine.mute) {
      // After the window, so that SDL still catches the signals for it.
      host.speaker = module->makeSdlSpeaker();
    }
  }
  if (display == Display::terminal) {
#ifdef QUIRK_HAVE_TERMINAL
    TerminalOptions terminal;
    terminal.doubleWidth = options.doubleWidth;
    if (options.terminalGraphics == "kitty") terminal.graphics = TerminalGraphics::kitty;
    if (options.terminalGraphics == "sixel") terminal.graphics = TerminalGraphics::sixel;
    if (options.terminalGraphics == "symbols") terminal.graphics = TerminalGraphics::symbols;
    host.stderrHold = std::make_unique<StderrHold>();
    BackgroundSpeaker* speaker = nullptr;
    if (!options.machine.mute) {
      auto background = std::make_unique<BackgroundSpeaker>();
      speaker = background.get();
      host.speaker = std::move(background);
    }
    host.frontEnd = std::make_unique<TerminalWithSpeaker>(makeTerminalFrontEnd(terminal), speaker);
#else
    throw std::runtime_error("this quirk was built without the terminal front end");
#endif
  }
  if (display == Display::headless) {
    host.frontEnd = std::make_unique<HeadlessFrontEnd>(HeadlessFrontEnd::Signals::powerOff);
  }
  return host;
}

// Every file asked for is written, even when one fails; the failures come back, one
// line each.
std::vector<std::string> writeOutputs(const Options& options, Machine& machine) {
  std::vector<std::string> failures;
  auto attempt = [&failures](const std::function<void()>& write) {
    try {
      write();
    } catch (const std::exception& error) {
      failures.emplace_back(error.what());
    }
  };
  attempt([&] { machine.finishTrace(); });
  if (!options.screenDumpPath.empty()) {
    attempt([&] { writeScreenDump(options.screenDumpPath, machine.screen()); });
  }
  if (!options.screenshotPath.empty()) attempt([&] { writeScreenshot(options.screenshotPath, machine.screen()); });
  if (!options.audioPath.empty()) {
    attempt([&] {
      std::string error;
      const AudioFileModule* module = loadAudioFileModule(error);
      if (module == nullptr) throw std::runtime_error("cannot record the audio file: " + error);
      module->writeWav(options.audioPath, machine.toneLog());
    });
    if (machine.toneLog().endTicks > kWavMaxTicks) {
      std::cerr << "quirk: the audio file " << options.audioPath << " holds the first hour of the run only\n";
    }
  }
  return failures;
}

}  // namespace

int quirkMain(const std::vector<std::string>& args) {
  Options options;
  try {
    options = parseOptions(args);
  } catch (const OptionError& error) {
    std::cerr << "quirk: " << error.what() << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  if (options.version) {
    std::cout << "quirk " << QUIRK_VERSION << "\n";
    return 0;
  }
  try {
    if (!std::filesystem::is_directory(options.machine.disk)) {
      std::cerr << "quirk: bad value for --disk: '" << options.machine.disk.string() << "' is not a folder\n";
      return 2;
    }
    Host host = makeHost(options);
    Machine machine(options.machine, *host.frontEnd);
    machine.setSpeaker(host.speaker.get());
    runToPowerOff(machine, options.command, options.exitWhenDone);
    const std::vector<std::string> failures = writeOutputs(options, machine);
    for (const std::string& failure : failures) std::cerr << "quirk: " << failure << "\n";
    if (!failures.empty()) return 1;
  } catch (const std::exception& error) {
    std::cerr << "quirk: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace quirk
