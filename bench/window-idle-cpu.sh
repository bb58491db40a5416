#!/usr/bin/env bash
# CPU used by quirk waiting for a key at the menu in the window front end, under Xvfb,
# over 10 s, in % of one core, all its threads together (goal: under 1%).
set -euo pipefail
source "$(dirname "$0")/window-common.sh"
SECONDS_MEASURED=${SECONDS_MEASURED:-10}

start_xvfb

# Past the intro notice and the splash by script; then the menu waits for the real keyboard.
DISPLAY=$DISPLAY_NAME SDL_VIDEODRIVER=x11 WAYLAND_DISPLAY='' \
  "$QUIRK" --display window --disk "$DISK" --keys 'xx' --trace "$WORK/trace.txt" PICKER7 >"$WORK/quirk.log" 2>&1 &
quirk_pid=$!
PIDS+=("$quirk_pid")

# The menu is up at the second "mode 0": the first is the intro notice.
wait_for_events "$WORK/trace.txt" "mode 0" 2 "$quirk_pid"
sleep 1  # past the first present and the window's first events

before=$(cpu_ns "$quirk_pid")
start=$(now_ns)
sleep "$SECONDS_MEASURED"
after=$(cpu_ns "$quirk_pid")
end=$(now_ns)

kill -0 "$quirk_pid" 2>/dev/null || { echo "quirk ended while measured:" >&2; cat "$WORK/quirk.log" >&2; exit 1; }
audio="with sound"
grep -q "no audio device" "$WORK/quirk.log" && audio="no audio device"
percent=$(awk -v c=$((after - before)) -v w=$((end - start)) 'BEGIN { printf "%.2f", 100 * c / w }')
resolution=$(awk -v hz="$HZ" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.2f", 100 / hz / s }')
echo "window idle CPU: ${percent}% of one core over ${SECONDS_MEASURED} s waiting at the menu under Xvfb" \
  "($audio; counted in steps of ${resolution}%; goal < 1%)"
