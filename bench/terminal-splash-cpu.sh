#!/usr/bin/env bash
# CPU for 20 ticks of the splash animation in block-symbols mode (80x25), beside a loop of
# absolute deadlines at the same pace, and beside that loop with libchafa matching at each
# tick as many new blocks as quirk asks it for and writing as many bytes: the floor of any
# painter that leaves the matching to libchafa. Median of RUNS, the three alternated. Also
# how much of the picture the symbol cache answered, from this tree's painter on the
# virtual clock (bench/tools). Goal: quirk at most 2.5 times the loop.
set -euo pipefail
source "$(dirname "$0")/terminal-splash-common.sh"
need cmake pkg-config

# The blocks libchafa matches and the bytes written a tick, from the painter itself.
TICKS=${TICKS:-2000}
cmake --build "$ROOT/build" --target quirk_splash_paint >/dev/null
painted=$("$ROOT/build/bench/tools/quirk-splash-paint" "$DISK" "$TICKS")
unpainted=$("$ROOT/build/bench/tools/quirk-splash-paint" "$DISK" 0)
per_tick() { awk -v a="$(echo "$painted" | field "$1")" -v b="$(echo "$unpainted" | field "$1")" -v t="$TICKS" \
  'BEGIN { printf "%.0f", (a - b) / t }'; }
blocks=$(per_tick matched)
bytes=$(per_tick bytes)
# shellcheck disable=SC2046
cc -O2 -o "$WORK/chafa-floor" "$ROOT/bench/anchors/chafa-floor.c" $(pkg-config --cflags --libs chafa)

quirk_lines="" loop_lines="" floor_lines=""
for _ in $(seq "$RUNS"); do
  quirk_lines+="$(splash symbols)"$'\n'
  loop_lines+="$(anchor)"$'\n'
  floor_lines+="$($PTY -- "$WORK/chafa-floor" "$blocks" "$bytes")"$'\n'
done
quirk=$(of "${quirk_lines%$'\n'}" cpu_ms_per_20_ticks)
loop=$(of "${loop_lines%$'\n'}" cpu_ms_per_20_ticks)
floor=$(of "${floor_lines%$'\n'}" cpu_ms_per_20_ticks)
echo "splash CPU for 20 ticks, symbols 80x25: quirk ${quirk} ms, deadline loop ${loop} ms" \
  "(x$(ratio "$quirk" "$loop"), median of ${RUNS}; goal <= 2.5);" \
  "the loop with libchafa matching ${blocks} blocks and ${bytes} bytes a tick ${floor} ms (quirk x$(ratio "$quirk" "$floor"))"
echo "symbol cache: $(echo "$painted" | field hit_rate | awk '{ printf "%.1f", $1 * 100 }')% of the" \
  "$(echo "$painted" | field changed) cells that changed in ${TICKS} ticks answered without libchafa" \
  "($(echo "$painted" | field matched) blocks matched)"
