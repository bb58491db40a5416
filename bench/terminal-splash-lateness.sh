#!/usr/bin/env bash
# How long after its tick a splash frame is written (symbols, 80x25), beside how long
# after its deadline a bare loop of absolute deadlines writes, both seen by strace: the
# time from the end of the wait that ran out to the next write to the terminal. Lateness
# is the median, jitter the standard deviation over the frames. Median of RUNS.
# Goal: quirk at most 1 ms late.
set -euo pipefail
source "$(dirname "$0")/terminal-splash-common.sh"
command -v strace >/dev/null 2>&1 || { echo "needs strace" >&2; exit 1; }

graphics=${GRAPHICS:-symbols}
quirk=$(runs splash "$graphics" --strace)
loop=$(runs anchor --strace)
quirk_late=$(of "$quirk" late_ms)
quirk_jitter=$(of "$quirk" jitter_ms)
loop_late=$(of "$loop" late_ms)
loop_jitter=$(of "$loop" jitter_ms)
echo "splash frame after its tick, $graphics: quirk ${quirk_late} ms late, ${quirk_jitter} ms jitter;" \
  "deadline loop ${loop_late} ms late, ${loop_jitter} ms jitter (x$(ratio "$quirk_late" "$loop_late")," \
  "median of ${RUNS}; goal <= 1 ms)"
