#!/usr/bin/env bash
# The speaker with a sound server, as quirk runs in a terminal: a PulseAudio of the
# script's own (user mode, a null sink) is started and ended here. At the menu, ten
# seconds after the last tone: quirk's wake-ups over all its threads, the server's CPU
# beside the server alone, quirk's resident memory (VmRSS) beside a run with no server
# and beside dialog --menu; and the first tone after a silent minute, when the device
# has been closed, beside a tone on a device still open: from the key to the first
# sound on the server's monitor. SILENT=N sets the silence (60 s).
#   needs: pulseaudio, parec (pulseaudio-utils), libasound2-plugins, tmux, dialog, python3
set -euo pipefail
source "$(dirname "$0")/terminal-common.sh"
need pulseaudio parec dialog python3

SILENT=${SILENT:-60}
RATE=44100

server_pid=""
recorder_pid=""
cleanup() {
  t kill-server 2>/dev/null || true
  for pid in "$recorder_pid" "$server_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}

# The server, in folders of its own so that it meets no other.
mkdir -p "$WORK/run" "$WORK/home" && chmod 700 "$WORK/run"
socket=$WORK/run/native
HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-native-protocol-unix socket=$socket auth-anonymous=1" -L "module-null-sink sink_name=quiet" \
  >"$WORK/pulse.log" 2>&1 &
server_pid=$!
export PULSE_SERVER=unix:$socket
until=$(($(now_ns) + 10000000000))
until pactl info >/dev/null 2>&1; do
  [ "$(now_ns)" -lt "$until" ] || { echo "the sound server did not start" >&2; cat "$WORK/pulse.log" >&2; exit 1; }
  sleep 0.05
done

# ticks PID: the process's CPU time in clock ticks (user and system).
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# switches PID: context switches over all its threads: each one a wake-up.
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
tick_ms=$(awk -v hz="$(getconf CLK_TCK)" 'BEGIN { print 1000 / hz }')

# The server alone first, as the anchor for its CPU.
a=$(ticks "$server_pid")
sleep 10
server_alone=$(($(ticks "$server_pid") - a))

t new-session -d -s quirk -x 80 -y 25 "exec env PULSE_SERVER='$PULSE_SERVER' '$QUIRK' --display terminal --sound on --disk '$DISK' PICKER7"
reach_menu quirk
pid=$(t display -p -t quirk '#{pane_pid}')

# Idle at the menu, ten seconds after the last tone.
sleep 10
s=$(switches "$pid")
a=$(ticks "$server_pid")
sleep 10
wakeups=$(($(switches "$pid") - s))
server_idle=$(($(ticks "$server_pid") - a))
threads=$(ls "/proc/$pid/task" | wc -l)
idle_rss=$(rss_kb "$pid")

# The monitor of the sink, recorded from here on (a recorder keeps the server busy).
# The recording starts late and unevenly, so its samples are timed from its end, which
# is when it is stopped.
parec -d quiet.monitor --raw --format=s16le --rate=$RATE --channels=1 --latency-msec=2 >"$WORK/monitor.raw" &
recorder_pid=$!

# A tone after the silence (the device closed), then one while it is still open.
sleep $((SILENT > 20 ? SILENT - 20 : 2))
# Each key's time is when tmux has written it to the terminal (its command has returned).
t send-keys -t quirk Down
closed_key=$(now_ns)
sleep 0.4
t send-keys -t quirk Up
open_key=$(now_ns)
sleep 1
recording_end=$(now_ns)
kill -INT "$recorder_pid" && wait "$recorder_pid" 2>/dev/null || true
recorder_pid=""

# The first loud sample after each key, in ms after the key: by the recording's end,
# and for the tone after the silence also by its distance from the other tone, which
# needs no clock of the recording's.
read -r closed_ms open_ms extra_ms < <(python3 - "$WORK/monitor.raw" "$RATE" "$recording_end" "$closed_key" "$open_key" <<'PY'
import struct, sys
path, rate, end, closed_key, open_key = sys.argv[1:]
rate, end, keys = int(rate), int(end), [int(closed_key), int(open_key)]
data = open(path, "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
start = end - len(samples) * 1_000_000_000 // rate  # the first sample, in host time
onsets = []
for key in keys:
    first = max(0, (key - start) * rate // 1_000_000_000)
    onsets.append(next((i for i in range(first, len(samples)) if abs(samples[i]) > 2000), None))
if None in onsets:
    print("none none none")
else:
    after = [(start + i * 1_000_000_000 // rate - key) / 1e6 for i, key in zip(onsets, keys)]
    extra = (keys[1] - keys[0]) / 1e6 - (onsets[1] - onsets[0]) * 1000 / rate
    print("%.1f %.1f %.1f" % (after[0], after[1], extra))
PY
)
t kill-session -t quirk

# Resident memory with no sound server at all, and dialog's.
t new-session -d -s silent -x 80 -y 25 "exec env -u PULSE_SERVER XDG_RUNTIME_DIR= '$QUIRK' --display terminal --sound on --disk '$DISK' PICKER7"
reach_menu silent
sleep 1
silent_rss=$(rss_kb "$(t display -p -t silent '#{pane_pid}')")
t new-session -d -s dialog -x 80 -y 25 "$DIALOG_COMMAND"
wait_for dialog "Exit Menu Program"
dialog_rss=$(rss_kb "$(t display -p -t dialog '#{pane_pid}')")

echo "at the menu 10 s after the last tone, over 10 s: $wakeups wake-ups over quirk's $threads threads (goal 0);" \
  "the server's CPU $(awk -v t="$server_idle" -v m="$tick_ms" 'BEGIN { print t * m }') ms," \
  "beside $(awk -v t="$server_alone" -v m="$tick_ms" 'BEGIN { print t * m }') ms alone (goal: none for quirk)"
echo "resident memory at the menu (VmRSS): $(mb "$idle_rss") MB with the server, $(mb "$silent_rss") MB with none," \
  "dialog --menu $(mb "$dialog_rss") MB (goal <= 8 MB with the server)"
echo "from the key to the first sound on the monitor: $closed_ms ms after ${SILENT} s of silence (the device opened" \
  "again), $open_ms ms on the open device, so $extra_ms ms for the opening by the two tones' distance" \
  "(goal: within 20 ms)"
