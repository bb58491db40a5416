#include "app/boot.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/options.h"
#include "app/programs.h"
#include "frontend/files/dump.h"
#include "frontend/headless/headless.h"
#include "machine/machine.h"

#if __has_include("frontend/files/wav.h")
#include "frontend/files/wav.h"
#define QUIRK_HAVE_WAV 1
#endif
#ifdef QUIRK_HAVE_TERMINAL
#include "frontend/terminal/terminal.h"
#endif
#ifdef QUIRK_HAVE_WINDOW
#include "frontend/window/window.h"
#endif

namespace quirk {
namespace {

bool graphicalDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

struct Host {
  std::unique_ptr<FrontEnd> frontEnd;
  std::unique_ptr<Speaker> speaker;
};

Host makeHost(const Options& options) {
  Host host;
  Display display = options.display.value_or(graphicalDisplay() ? Display::window : Display::terminal);
#ifdef QUIRK_HAVE_WINDOW
  if (display == Display::window) {
    host.frontEnd = makeWindowFrontEnd();
    if (!host.frontEnd) {
      if (options.display) throw std::runtime_error("cannot open a window on this display");
      display = Display::terminal;
    }
  }
#else
  if (display == Display::window) {
    if (options.display) throw std::runtime_error("this quirk was built without the window front end");
    display = Display::terminal;
  }
#endif
  if (display == Display::terminal) {
#ifdef QUIRK_HAVE_TERMINAL
    TerminalOptions terminal;
    terminal.doubleWidth = options.doubleWidth;
    if (options.terminalGraphics == "kitty") terminal.graphics = TerminalGraphics::kitty;
    if (options.terminalGraphics == "sixel") terminal.graphics = TerminalGraphics::sixel;
    if (options.terminalGraphics == "symbols") terminal.graphics = TerminalGraphics::symbols;
    host.frontEnd = makeTerminalFrontEnd(terminal);
#else
    throw std::runtime_error("this quirk was built without the terminal front end");
#endif
  }
  if (display == Display::headless) host.frontEnd = std::make_unique<HeadlessFrontEnd>();
#ifdef QUIRK_HAVE_WINDOW
  if (display != Display::headless && !options.machine.mute) host.speaker = makeSdlSpeaker();
#endif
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
#ifdef QUIRK_HAVE_WAV
    writeWav(options.audioPath, machine.toneLog());
#else
    throw std::runtime_error("this quirk was built without the audio recorder");
#endif
  }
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
    writeOutputs(options, machine);
  } catch (const std::exception& error) {
    std::cerr << "quirk: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace quirk
