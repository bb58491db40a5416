#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace quirk {

// Asks the tmux server we run in which features its client's terminal has
// (tmux display-message -p '#{client_termfeatures}', e.g. "256,RGB,clipboard"), without
// waiting: the answer is read from fd() when it comes. Whether tmux passes 24-bit colour
// on depends on that terminal, not on TERM or COLORTERM inside tmux.
class TmuxQuery {
 public:
  TmuxQuery();   // starts tmux; fd() is -1 when it could not be started
  ~TmuxQuery();  // the tmux process is waited for, or ended if it still runs
  TmuxQuery(const TmuxQuery&) = delete;
  TmuxQuery& operator=(const TmuxQuery&) = delete;

  int fd() const { return fd_; }
  // Reads what is there without blocking; the answer once it is whole (tmux ended).
  std::optional<std::string> read();

 private:
  void finish();

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string answer_;
};

// Whether a client_termfeatures list names RGB.
bool featuresListRgb(const std::string& features);

}  // namespace quirk
