#include "frontend/terminal/terminalfrontend.h"

#include <unistd.h>

#include <algorithm>

namespace quirk {
namespace {

constexpr char kCtrlC = 3;

}  // namespace

PainterConfig choosePainterConfig(const TerminalOptions& options, const TerminalEnvironment& env,
                                  const TerminfoEntry& terminfo) {
  PainterConfig config;
  config.doubleWidth = options.doubleWidth.value_or(drawsDoubleWidthLines(env));
  config.colors = colorDepth(env, terminfo);
  config.clearKeepsBackground = clearKeepsBackground(env);
  if (options.graphics) {
    config.graphics = *options.graphics;
  } else {
    config.graphics = graphicsFromEnvironment(env).value_or(TerminalGraphics::symbols);
  }
  return config;
}

TerminalFrontEnd::TerminalFrontEnd(int inFd, int outFd, const TerminalOptions& options,
                                   const TerminalEnvironment& env) {
  const TerminfoEntry terminfo = lookUpTerminfo(env.term.empty() ? nullptr : env.term.c_str());
  const PainterConfig config = choosePainterConfig(options, env, terminfo);
  const TerminalText text{env.codeset, terminfo.alternateCharset};
  // Kitty images outlive the alternate screen unless deleted.
  std::string leaveExtra = config.graphics == TerminalGraphics::kitty ? escape::kKittyDeleteAll : "";
  // A write cut short by a signal may have left the line-drawing set on.
  if (!isUtf8(text.codeset)) leaveExtra += text.alternateCharset.leave;
  device_ = std::make_unique<TerminalDevice>(inFd, outFd, terminfo, env.term, leaveExtra);
  // Whether the terminal draws sixels is asked, not waited for: the answer comes in
  // with the keys, long before the first picture in the usual case, and a picture
  // drawn before it is drawn again.
  awaitingAttributes_ = !options.graphics && !graphicsFromEnvironment(env);
  painter_ = std::make_unique<ScreenPainter>(config, device_->size(), text, options.symbolMatcher);
  if (awaitingAttributes_) query_ = escape::kPrimaryDeviceAttributes;
  askTmux_ = asksTmuxForColor(env, terminfo);
}

TerminalFrontEnd::~TerminalFrontEnd() { shutdown(); }

void TerminalFrontEnd::flush(std::string& out) {
  if (out.empty()) return;
  if (!query_.empty()) {
    out.insert(0, query_);  // one write with the first screen
    query_.clear();
  }
  device_->write(out);
  out.clear();
  // tmux is asked once the first screen is out: its server would answer the question
  // before drawing the screen.
  if (askTmux_) {
    askTmux_ = false;
    tmux_ = std::make_unique<TmuxQuery>();
    if (tmux_->fd() < 0) tmux_.reset();
  }
}

void TerminalFrontEnd::takeAnswers() {
  if (tmux_) {
    if (const std::optional<std::string> features = tmux_->read()) {
      tmux_.reset();
      if (featuresListRgb(*features)) {
        std::string out;
        painter_->setColors(ColorDepth::trueColor, out);
        flush(out);
      }
    }
  }
  const std::optional<std::string> attributes = decoder_.takeDeviceAttributes();
  if (!attributes || !awaitingAttributes_) return;
  awaitingAttributes_ = false;
  if (!deviceAttributesListSixel(*attributes)) return;
  std::string out;
  painter_->setGraphics(TerminalGraphics::sixel, out);
  flush(out);
}

bool TerminalFrontEnd::handleEvents() {
  const TerminalEvents events = device_->takeEvents();
  if (events.interrupted) powerOffAsked_ = true;
  std::string out;
  if (events.continued) {
    device_->reenter();
    painter_->resize(device_->size(), out);
  } else if (events.resized) {
    painter_->resize(device_->size(), out);
  }
  flush(out);
  return powerOffAsked_ || !device_->alive();
}

void TerminalFrontEnd::present(const Screen& screen) {
  if (!device_->active()) return;
  handleEvents();
  painter_->paint(screen, output_);
  flush(output_);
}

void TerminalFrontEnd::waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) {
  if (!device_->active()) return;
  using Clock = std::chrono::steady_clock;
  bool looked = false;
  for (;;) {
    if (handleEvents()) {
      keys_.clear();
      sink.powerOffRequested();
      return;
    }
    const Clock::time_point now = Clock::now();
    decoder_.expire(now, keys_);
    if (!keys_.empty() || (looked && now >= deadline)) break;
    // A started escape sequence is decided when its short wait runs out, even if the
    // machine would sleep longer.
    Clock::time_point until = deadline;
    if (const auto pending = decoder_.pendingUntil()) until = std::min(until, *pending);
    std::string input;
    device_->wait(until, input, tmux_ ? tmux_->fd() : -1);
    looked = true;
    decoder_.feed(input, Clock::now(), keys_);
    takeAnswers();
    // Ctrl-C, which the terminal hands over as a key (see TerminalDevice).
    const auto interrupt = std::find(keys_.begin(), keys_.end(), KeyPress::character(kCtrlC));
    if (interrupt != keys_.end()) {
      keys_.erase(interrupt, keys_.end());
      powerOffAsked_ = true;
    }
  }
  for (const KeyPress& key : keys_) sink.keyPressed(key);
  keys_.clear();
}

void TerminalFrontEnd::shutdown() {
  if (device_) device_->restore();
}

std::unique_ptr<FrontEnd> makeTerminalFrontEnd(const TerminalOptions& options) {
  return std::make_unique<TerminalFrontEnd>(STDIN_FILENO, STDOUT_FILENO, options, TerminalEnvironment::fromProcess());
}

}  // namespace quirk
