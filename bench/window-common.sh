# Shared by the window benchmarks: a disk with a settings file and an Xvfb of our own
# (DISPLAY_NAME), both gone at exit, and quirk's CPU time. Sourced, not run.

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need Xvfb awk

xvfb_pid=""
PIDS=()  # what the benchmark started, ended at exit
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$WORK"
}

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

# Nanoseconds of CPU of a process, all its threads together: their schedstat, which
# counts in nanoseconds; where the kernel keeps that at zero, fields 14 and 15 of stat in
# clock ticks (counted after the command name, which may hold spaces), which is coarse:
# measure over longer then.
HZ=$(getconf CLK_TCK)
cpu_ns() {
  local ns
  ns=$(cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d\n", sum }')
  if [ "${ns:-0}" -gt 0 ]; then
    echo "$ns"
  else
    sed 's/^.*) //' "/proc/$1/stat" | awk -v hz="$HZ" '{ printf "%d\n", ($12 + $13) * 1e9 / hz }'
  fi
}

# wait_for_events TRACE EVENT COUNT PID: until the trace holds COUNT lines ending in EVENT.
wait_for_events() {
  local trace=$1 event=$2 count=$3 pid=$4
  local until=$(($(now_ns) + 20000000000))
  until [ "$(grep -c " $event\$" "$trace" 2>/dev/null || true)" -ge "$count" ] 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "quirk ended early" >&2; exit 1; }
    [ "$(now_ns)" -lt "$until" ] || { echo "quirk did not get there:" >&2; cat "$trace" >&2; exit 1; }
    sleep 0.05
  done
}
