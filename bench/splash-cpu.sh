#!/usr/bin/env bash
# CPU for 20 ticks of the splash's animation in the window under Xvfb (no GPU) beside
# the terminal (tmux 80x25, block symbols) in the same run: the mean over SPLASH_TICKS
# ticks, all threads together. Goal: the window at or below the terminal.
set -euo pipefail
source "$(dirname "$0")/window-common.sh"
command -v tmux >/dev/null 2>&1 || { echo "needs tmux" >&2; exit 1; }
SPLASH_TICKS=${SPLASH_TICKS:-80}
seconds=$(awk -v t="$SPLASH_TICKS" 'BEGIN { printf "%.3f", t / 18.2065 }')

# per_20_ticks PID: milliseconds of CPU for 20 ticks, measured over SPLASH_TICKS.
per_20_ticks() {
  local before after
  before=$(cpu_ns "$1")
  sleep "$seconds"
  after=$(cpu_ns "$1")
  awk -v c=$((after - before)) -v t="$SPLASH_TICKS" 'BEGIN { printf "%.1f", c / 1e6 * 20 / t }'
}

start_xvfb
DISPLAY=$DISPLAY_NAME SDL_VIDEODRIVER=x11 WAYLAND_DISPLAY='' \
  "$QUIRK" --display window --mute --disk "$DISK" --keys 'x' --trace "$WORK/window.trace" PICKER7 \
  >"$WORK/window.log" 2>&1 &
window_pid=$!
PIDS+=("$window_pid")
wait_for_events "$WORK/window.trace" "mode 7" 1 "$window_pid"
sleep 0.5  # past the splash's first whole picture
window_ms=$(per_20_ticks "$window_pid")

SOCKET=quirk-bench-$$
t() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 't kill-server 2>/dev/null; cleanup' EXIT
t new-session -d -s splash -x 80 -y 25 \
  "exec '$QUIRK' --display terminal --mute --disk '$DISK' --keys x --trace '$WORK/terminal.trace' PICKER7"
terminal_pid=$(t display -p -t splash '#{pane_pid}')
wait_for_events "$WORK/terminal.trace" "mode 7" 1 "$terminal_pid"
sleep 0.5
terminal_ms=$(per_20_ticks "$terminal_pid")

echo "splash CPU for 20 ticks: window under Xvfb ${window_ms} ms, terminal (tmux, symbols) ${terminal_ms} ms" \
  "(mean over ${SPLASH_TICKS} ticks; goal: window <= terminal)"
