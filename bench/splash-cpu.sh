#!/usr/bin/env bash
# CPU for 20 ticks of the splash's animation in the window under Xvfb (no GPU) beside
# the terminal (tmux 80x25, block symbols), both running at once: the mean over
# SPLASH_TICKS ticks, all threads together. Goal: the window at or below the terminal.
set -euo pipefail
source "$(dirname "$0")/window-common.sh"
command -v tmux >/dev/null 2>&1 || { echo "needs tmux" >&2; exit 1; }
SPLASH_TICKS=${SPLASH_TICKS:-200}
seconds=$(awk -v t="$SPLASH_TICKS" 'BEGIN { printf "%.3f", t / 18.2065 }')

# Both run side by side and are measured over the same seconds, so that whatever else
# the machine does then weighs on both alike.
start_xvfb
DISPLAY=$DISPLAY_NAME SDL_VIDEODRIVER=x11 WAYLAND_DISPLAY='' \
  "$QUIRK" --display window --mute --disk "$DISK" --keys 'x' --trace "$WORK/window.trace" PICKER7 \
  >"$WORK/window.log" 2>&1 &
window_pid=$!
PIDS+=("$window_pid")

SOCKET=quirk-bench-$$
t() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 't kill-server 2>/dev/null; cleanup' EXIT
t new-session -d -s splash -x 80 -y 25 \
  "exec '$QUIRK' --display terminal --mute --disk '$DISK' --keys x --trace '$WORK/terminal.trace' PICKER7"
terminal_pid=$(t display -p -t splash '#{pane_pid}')

wait_for_events "$WORK/window.trace" "mode 7" 1 "$window_pid"
wait_for_events "$WORK/terminal.trace" "mode 7" 1 "$terminal_pid"
sleep 0.5  # past the splash's first whole picture
window_before=$(cpu_ns "$window_pid")
terminal_before=$(cpu_ns "$terminal_pid")
sleep "$seconds"
window_after=$(cpu_ns "$window_pid")
terminal_after=$(cpu_ns "$terminal_pid")

# Milliseconds of CPU for 20 ticks.
per_20_ticks() { awk -v c=$(($2 - $1)) -v t="$SPLASH_TICKS" 'BEGIN { printf "%.1f", c / 1e6 * 20 / t }'; }
window_ms=$(per_20_ticks "$window_before" "$window_after")
terminal_ms=$(per_20_ticks "$terminal_before" "$terminal_after")
ratio=$(awk -v w="$window_ms" -v t="$terminal_ms" 'BEGIN { printf "%.2f", w / t }')

echo "splash CPU for 20 ticks: window under Xvfb ${window_ms} ms, terminal (tmux, symbols) ${terminal_ms} ms," \
  "ratio ${ratio} (mean over ${SPLASH_TICKS} ticks, measured together; goal: window <= terminal)"
