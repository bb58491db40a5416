#include "app/boot.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "app/modules.h"
#include "app/options.h"
#include "app/programs.h"
#include "app/stderrhold.h"
#include "app/userfiles.h"
#include "frontend/files/dump.h"
#include "frontend/headless/headless.h"
#include "machine/machine.h"
#ifdef QUIRK_HAVE_TERMINAL
#include "frontend/terminal/picture.h"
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
    terminal.pictures = []() -> std::unique_ptr<PictureDrawer> {
      std::string error;
      if (const PictureModule* module = loadPictureModule(error)) return module->makePictureDrawer();
      std::cerr << "quirk: no pictures in the terminal (" << error << ")\n";
      return nullptr;
    };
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
  if (display == Display::headless) host.frontEnd = std::make_unique<HeadlessFrontEnd>();
  return host;
}

void writeOutputs(const Options& options, const Machine& machine) {
  if (!options.screenDumpPath.empty()) {
    std::ofstream out(options.screenDumpPath, std::ios::binary);
    out << screenDump(machine.screen());
    if (!out) throw std::runtime_error("cannot write the screen dump " + options.screenDumpPath);
  }
  if (!options.screenshotPath.empty()) writeScreenshot(options.screenshotPath, machine.screen());
  if (!options.audioPath.empty()) {
    std::string error;
    const AudioFileModule* module = loadAudioFileModule(error);
    if (module == nullptr) throw std::runtime_error("cannot record the audio file: " + error);
    module->writeWav(options.audioPath, machine.toneLog());
  }
}

// The command line over the user's settings file. The command line alone comes first,
// so --help and --version work whatever the file says.
Options readOptions(const std::vector<std::string>& args) {
  Options options = parseOptions(args);
  if (options.help || options.version) return options;
  const Environment env = hostEnvironment();
  if (const auto settings = readSettingsFile(settingsFilePath(env), homeFolder(env))) {
    options = parseOptions(args, *settings);
  }
  return options;
}

// The disk folder: the one named, else the user's own; made when missing, and said so.
// The exit status when there is none to be had.
std::optional<int> prepareDisk(std::filesystem::path& disk) {
  const bool named = !disk.empty();
  if (!named) disk = defaultDiskFolder(hostEnvironment());
  try {
    if (disk.empty()) throw std::runtime_error("no home folder for the disk; name one with --disk");
    if (makeDiskFolder(disk)) std::cerr << "quirk: made the folder " << disk.string() << " for the disk\n";
  } catch (const std::exception& error) {
    std::cerr << "quirk: " << (named ? "bad value for --disk: " : "") << error.what() << "\n";
    return named ? 2 : 1;
  }
  return std::nullopt;
}

}  // namespace

int quirkMain(const std::vector<std::string>& args) {
  Options options;
  try {
    options = readOptions(args);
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
  if (const std::optional<int> failed = prepareDisk(options.machine.disk)) return *failed;
  try {
    Host host = makeHost(options);
    Machine machine(options.machine, *host.frontEnd);
    machine.setSpeaker(host.speaker.get());
    runToPowerOff(machine, options.command, options.exitWhenDone);
    writeOutputs(options, machine);
  } catch (const std::exception& error) {
    std::cerr << "quirk: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace quirk
