#!/usr/bin/env bash
# The splash's tick headless, on the virtual clock: the CPU of a run that ripples the band
# for TICKS ticks, less that of one that leaves the splash at once, per tick; beside the
# same for a base quirk in the same run, the two alternated, median of RUNS. Goal: at most
# 0.4 times the base (the tick before the outlines were drawn by spans: 7 to 8 us).
#
#   bench/headless-tick.sh COMMIT        the base built from COMMIT for the run
#   BASE_QUIRK=path bench/headless-tick.sh   a base already built
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3
TICKS=${TICKS:-100000}
RUNS=${RUNS:-9}

base=${BASE_QUIRK:-}
if [ -z "$base" ]; then
  [ $# -eq 1 ] || { echo "usage: bench/headless-tick.sh COMMIT (or BASE_QUIRK=path)" >&2; exit 1; }
  need cmake git
  git clone -q "$ROOT" "$WORK/base"
  git -C "$WORK/base" checkout -q "$1"
  cmake -S "$WORK/base" -B "$WORK/base/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$WORK/base/build" -j "$(nproc)" --target quirk >/dev/null
  base=$WORK/base/build/app/quirk
fi

python3 - "$QUIRK" "$base" "$DISK" "$TICKS" "$RUNS" <<'PY'
import os, statistics, subprocess, sys

quirk, base, disk, ticks, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])


def cpu_s(binary, pause):
    """User and system time of one run: past the notice, the splash for `pause` ticks."""
    before = os.times()
    subprocess.run([binary, "--display", "headless", "--disk", disk, "--keys", f"x{{pause {pause}}}x", "PICKER7"],
                   check=True)
    after = os.times()
    return (after.children_user - before.children_user) + (after.children_system - before.children_system)


per_tick = {quirk: [], base: []}
for _ in range(runs):
    for binary in (quirk, base):
        per_tick[binary].append((cpu_s(binary, ticks) - cpu_s(binary, 0)) / ticks * 1e6)
q, b = statistics.median(per_tick[quirk]), statistics.median(per_tick[base])
print(f"headless splash tick: quirk {q:.2f} us, base {b:.2f} us (x{q / b:.2f}, median of {runs} runs of "
      f"{ticks} ticks; goal <= 0.4)")
PY
