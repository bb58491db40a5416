#include "app/boot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

#include "app/modules.h"
#include "app/options.h"
#include "app/programs.h"
#include "app/stderrhold.h"
#include "app/userfiles.h"
#include "app/windowstate.h"
#include "frontend/files/dump.h"
#include "frontend/files/wav.h"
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

bool overSsh() {
  const char* connection = std::getenv("SSH_CONNECTION");
  const char* tty = std::getenv("SSH_TTY");
  return (connection != nullptr && *connection != '\0') || (tty != nullptr && *tty != '\0');
}

// Passes everything to a front end and opens the speaker once the first screen is out:
// loading the sound libraries beside the start-up made the first screen late.
class WithSpeaker final : public FrontEnd {
 public:
  WithSpeaker(std::unique_ptr<FrontEnd> frontEnd, BackgroundSpeaker* speaker)
      : frontEnd_(std::move(frontEnd)), speaker_(speaker) {}

  bool realTime() const override { return frontEnd_->realTime(); }
  void present(const Screen& screen) override {
    frontEnd_->present(screen);
    if (speaker_ != nullptr) speaker_->open();
  }
  void waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) override {
    frontEnd_->waitForInput(deadline, sink);
  }
  void shutdown() override { frontEnd_->shutdown(); }

 private:
  std::unique_ptr<FrontEnd> frontEnd_;
  BackgroundSpeaker* speaker_;
};

#ifdef QUIRK_HAVE_TERMINAL
// The pictures module's matcher. The first to go unloads the module, so that a terminal
// back from the splash no longer holds libchafa's code. Only once: libchafa builds its
// symbol tables in libglib's heap, which stays, and a load after an unload builds them
// again; so a later picture keeps what it loads.
class ModuleMatcher final : public SymbolMatcher {
 public:
  ModuleMatcher(std::unique_ptr<SymbolMatcher> matcher, std::shared_ptr<bool> unloaded)
      : matcher_(std::move(matcher)), unloaded_(std::move(unloaded)) {}
  ~ModuleMatcher() override {
    matcher_.reset();  // its code is the module's
    if (*unloaded_) return;
    *unloaded_ = true;
    unloadPictureModule();
  }
  ModuleMatcher(const ModuleMatcher&) = delete;
  ModuleMatcher& operator=(const ModuleMatcher&) = delete;

  void match(const std::vector<std::uint8_t>& rgb, int cells, std::vector<Match>& out) override {
    matcher_->match(rgb, cells, out);
  }

 private:
  std::unique_ptr<SymbolMatcher> matcher_;
  std::shared_ptr<bool> unloaded_;
};
#endif

// Destroyed in reverse: the front end first, then the speaker, then stderr given back.
struct Host {
  std::unique_ptr<StderrHold> stderrHold;
  std::unique_ptr<BackgroundSpeaker> speaker;
  std::unique_ptr<FrontEnd> frontEnd;
  bool soundOn = false;
};

std::filesystem::path diskParent(const std::filesystem::path& disk) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::absolute(disk), ec);
  return ec ? disk : folder.parent_path();
}

// The front ends' factories: each makes its front end for the host, whose speaker is
// already there when the sound is on; nothing, with the reason, when it cannot run here.
using FrontEndFactory = std::unique_ptr<FrontEnd> (*)(const Options& options, Host& host, std::string& whyNot);

std::unique_ptr<FrontEnd> makeWindow(const Options& options, Host& host, std::string& whyNot) {
  bool absent = false;
  const WindowModule* module = loadWindowModule(whyNot, &absent);
  if (module == nullptr) {
    // A window module that is there but cannot be used (a library of it not installed)
    // is said on the way to the terminal; a quirk built without one says nothing.
    if (!options.display && !absent) std::cerr << "quirk: " << whyNot << "\n";
    return nullptr;
  }
  WindowOptions window;
  const std::filesystem::path statePath = windowStatePath(hostEnvironment());
  startWindowFrom(window, options, readWindowState(statePath));
  window.closing = [statePath](const WindowState& state) {
    if (statePath.empty()) return;
    try {
      writeWindowState(statePath, state);
    } catch (const std::exception& error) {
      std::cerr << "quirk: cannot keep the window's size in " << statePath.string() << ": " << error.what() << "\n";
    }
  };
  window.endsWithProcess = true;
  window.screenshotFallback = homeFolder(hostEnvironment());
  if (window.screenshotFallback.empty()) window.screenshotFallback = diskParent(options.machine.disk);
  if (BackgroundSpeaker* speaker = host.speaker.get())
    window.toggleSound = [speaker] { return speaker->toggleSound(); };
  std::unique_ptr<FrontEnd> frontEnd = module->makeWindowFrontEnd(window);
  if (!frontEnd) whyNot = "cannot open a window on this display";
  return frontEnd;
}

std::unique_ptr<FrontEnd> makeTerminal([[maybe_unused]] const Options& options, [[maybe_unused]] Host& host,
                                       [[maybe_unused]] std::string& whyNot) {
#ifdef QUIRK_HAVE_TERMINAL
  TerminalOptions terminal;
  terminal.doubleWidth = options.doubleWidth;
  terminal.graphics = options.terminalGraphics;
  terminal.symbolMatcher = [unloaded = std::make_shared<bool>(false)]() -> std::unique_ptr<SymbolMatcher> {
    std::string error;
    if (const PictureModule* module = loadPictureModule(error)) {
      return std::make_unique<ModuleMatcher>(module->makeSymbolMatcher(), unloaded);
    }
    std::cerr << "quirk: " << error << "; pictures are drawn coarsely\n";
    return nullptr;
  };
  host.stderrHold = std::make_unique<StderrHold>();
  return makeTerminalFrontEnd(terminal);
#else
  whyNot = "this quirk was built without the terminal front end";
  return nullptr;
#endif
}

std::unique_ptr<FrontEnd> makeHeadless(const Options& /*options*/, Host& /*host*/, std::string& /*whyNot*/) {
  return std::make_unique<HeadlessFrontEnd>(HeadlessFrontEnd::Signals::powerOff);
}

bool soundOnByDefault() { return true; }
// Over SSH the machine's speaker would sound on the far machine, not where the user is.
bool soundUnlessOverSsh() { return !overSsh(); }

struct FrontEndRow {
  Display display;
  FrontEndFactory make;
  bool (*soundByDefault)();                           // when --sound says nothing
  std::optional<BackgroundSpeaker::Opening> speaker;  // none: a virtual clock, the host hears nothing
  std::optional<Display> fallback;                    // when it cannot run and was not asked for by name
};

// Adding a front end is one row here and one factory above.
constexpr FrontEndRow kFrontEnds[] = {
    {Display::window, makeWindow, soundOnByDefault, BackgroundSpeaker::Opening::inPlace, Display::terminal},
    {Display::terminal, makeTerminal, soundUnlessOverSsh, BackgroundSpeaker::Opening::background, std::nullopt},
    {Display::headless, makeHeadless, soundOnByDefault, std::nullopt, std::nullopt},
};

const FrontEndRow& frontEndRow(Display display) {
  return *std::find_if(std::begin(kFrontEnds), std::end(kFrontEnds),
                       [display](const FrontEndRow& row) { return row.display == display; });
}

Host makeHost(const Options& options) {
  Host host;
  const FrontEndRow* row =
      &frontEndRow(options.display.value_or(graphicalDisplay() ? Display::window : Display::terminal));
  for (;;) {
    host.soundOn = options.sound.value_or(row->soundByDefault());
    if (host.soundOn && row->speaker) host.speaker = std::make_unique<BackgroundSpeaker>(*row->speaker);
    std::string whyNot;
    if (std::unique_ptr<FrontEnd> frontEnd = row->make(options, host, whyNot)) {
      // The speaker opens once the first screen is out.
      host.frontEnd =
          host.speaker ? std::make_unique<WithSpeaker>(std::move(frontEnd), host.speaker.get()) : std::move(frontEnd);
      return host;
    }
    if (options.display || !row->fallback) throw std::runtime_error(whyNot);
    host.speaker.reset();
    row = &frontEndRow(*row->fallback);
  }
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

// The command line over the user's settings file. The command line alone comes first,
// so --help and --version work whatever the file says.
Options readOptions(const std::vector<std::string>& args) {
  const Environment env = hostEnvironment();
  const std::filesystem::path home = homeFolder(env);
  Options options = parseOptions(args, home);
  if (options.help || options.version) return options;
  if (const auto settings = readSettingsFile(settingsFilePath(env), home)) {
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
    MachineConfig config = options.machine;
    config.mute = !host.soundOn;
    // Tones are kept for the audio file alone, and only for as long as it holds.
    config.toneLogTicks = options.audioPath.empty() ? 0 : kWavMaxTicks;
    Machine machine(config, *host.frontEnd);
    machine.setSpeaker(host.speaker.get());
    runToPowerOff(machine, options.command, options.exitWhenDone);
    std::vector<std::string> failures = writeOutputs(options, machine);
    if (const std::optional<std::string> failure = machine.keyScriptFailure()) {
      failures.insert(failures.begin(), "--keys-file " + quotedValue(config.keys->file.string()) + " " + *failure +
                                            "; its keys ended there");
    }
    for (const std::string& failure : failures) std::cerr << "quirk: " << failure << "\n";
    if (!failures.empty()) return 1;
  } catch (const std::bad_alloc&) {
    throw;  // main says it in words, once all is given back
  } catch (const std::exception& error) {
    std::cerr << "quirk: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace quirk
