#!/usr/bin/env bash
# CPU used by quirk waiting for a key at the menu in the window front end, under Xvfb,
# over 10 s, in % of one core, all its threads together (goal: under 1%).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
QUIRK=${QUIRK:-$ROOT/build/app/quirk}
[[ $QUIRK = /* ]] || QUIRK=$ROOT/$QUIRK
SECONDS_MEASURED=${SECONDS_MEASURED:-10}

for tool in Xvfb awk; do
  command -v "$tool" >/dev/null 2>&1 || { echo "needs $tool (tools/install-deps)" >&2; exit 1; }
done
[ -x "$QUIRK" ] || { echo "no quirk binary at $QUIRK (set QUIRK=...)" >&2; exit 1; }

WORK=$(mktemp -d)
DISK=$WORK/disk
mkdir -p "$DISK"
printf '2\r\n1\r\n14\r\n"A:"\r\n1\r\n0\r\n0\r\n' >"$DISK/setup.dat"
xvfb_pid=""
quirk_pid=""
cleanup() {
  [ -n "$quirk_pid" ] && kill "$quirk_pid" 2>/dev/null && wait "$quirk_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

now_ns() { date +%s%N; }

# A display number nobody holds; Xvfb does not always come up at the first try. No
# reset when a client goes, so that a reset never meets quirk connecting.
start_xvfb() {
  local number=$((100 + $$ % 400)) attempt
  for attempt in 1 2 3; do
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local until=$(($(now_ns) + 10000000000))
    while [ "$(now_ns)" -lt "$until" ] && kill -0 "$xvfb_pid" 2>/dev/null; do
      if [ -S "/tmp/.X11-unix/X$number" ]; then
        DISPLAY_NAME=":$number"
        return 0
      fi
      sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    number=$((number + 1))
  done
  echo "Xvfb did not start:" >&2
  cat "$WORK/xvfb.log" >&2
  exit 1
}

start_xvfb

# Past the intro notice and the splash by script; then the menu waits for the real keyboard.
DISPLAY=$DISPLAY_NAME SDL_VIDEODRIVER=x11 WAYLAND_DISPLAY='' \
  "$QUIRK" --display window --disk "$DISK" --keys 'xx' --trace "$WORK/trace.txt" PICKER7 >"$WORK/quirk.log" 2>&1 &
quirk_pid=$!

# The menu is up at the second "mode 0": the first is the intro notice.
until=$(($(now_ns) + 20000000000))
menus() { grep -c ' mode 0$' "$WORK/trace.txt" 2>/dev/null || true; }
until [ "$(menus)" -ge 2 ] 2>/dev/null; do
  kill -0 "$quirk_pid" 2>/dev/null || { echo "quirk ended:" >&2; cat "$WORK/quirk.log" >&2; exit 1; }
  [ "$(now_ns)" -lt "$until" ] || { echo "the menu did not come" >&2; cat "$WORK/trace.txt" >&2; exit 1; }
  sleep 0.05
done
sleep 1  # past the first present and the window's first events

# Nanoseconds of user and system CPU, all threads together: fields 14 and 15 of stat in
# clock ticks, counted after the command name, which may hold spaces. (Not schedstat:
# it counts one thread, and some kernels keep it at zero.)
hz=$(getconf CLK_TCK)
cpu_ns() { sed 's/^.*) //' "/proc/$quirk_pid/stat" | awk -v hz="$hz" '{ printf "%d\n", ($12 + $13) * 1e9 / hz }'; }

before=$(cpu_ns)
start=$(now_ns)
sleep "$SECONDS_MEASURED"
after=$(cpu_ns)
end=$(now_ns)

kill -0 "$quirk_pid" 2>/dev/null || { echo "quirk ended while measured:" >&2; cat "$WORK/quirk.log" >&2; exit 1; }
audio="with sound"
grep -q "no audio device" "$WORK/quirk.log" && audio="no audio device"
percent=$(awk -v c=$((after - before)) -v w=$((end - start)) 'BEGIN { printf "%.2f", 100 * c / w }')
resolution=$(awk -v hz="$hz" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.2f", 100 / hz / s }')
echo "window idle CPU: ${percent}% of one core over ${SECONDS_MEASURED} s waiting at the menu under Xvfb" \
  "($audio; counted in steps of ${resolution}%; goal < 1%)"
