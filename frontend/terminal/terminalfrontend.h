#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "frontend/terminal/keydecoder.h"
#include "frontend/terminal/screenpainter.h"
#include "frontend/terminal/terminal.h"
#include "frontend/terminal/terminaldevice.h"
#include "frontend/terminal/terminalenv.h"
#include "frontend/terminal/terminfo.h"
#include "frontend/terminal/tmuxquery.h"
#include "machine/frontend.h"

namespace quirk {

// How the front end draws at first, decided from the options, the environment and
// terminfo. Where the environment leaves the graphics open it is symbols, until the
// terminal's answer to a Primary DA query tells of sixels.
PainterConfig choosePainterConfig(const TerminalOptions& options, const TerminalEnvironment& env,
                                  const TerminfoEntry& terminfo);

class TerminalFrontEnd final : public FrontEnd {
 public:
  // Takes over the terminal on the two descriptors (stdin and stdout for the app, a pty
  // in tests).
  TerminalFrontEnd(int inFd, int outFd, const TerminalOptions& options, const TerminalEnvironment& env);
  ~TerminalFrontEnd() override;

  bool realTime() const override { return true; }
  void present(const Screen& screen) override;
  void waitForInput(std::chrono::steady_clock::time_point deadline, InputSink& sink) override;
  void shutdown() override;

  const PainterConfig& painterConfig() const { return painter_->config(); }

 private:
  // Acts on what the signal handlers noted; true when the machine should power off.
  bool handleEvents();
  void flush(std::string& out);
  // Acts on the terminal's answers that came in with the keys.
  void takeAnswers();

  std::unique_ptr<TerminalDevice> device_;
  std::unique_ptr<ScreenPainter> painter_;
  std::string output_;  // a frame's bytes, kept so a frame allocates nothing
  KeyDecoder decoder_;
  bool askTmux_ = false;
  std::unique_ptr<TmuxQuery> tmux_;  // asked whether 24-bit colour gets through
  std::string query_;                // sent with the first screen
  bool awaitingAttributes_ = false;  // the Primary DA answer decides sixel or symbols
  std::vector<KeyPress> keys_;
  bool powerOffAsked_ = false;
};

}  // namespace quirk
