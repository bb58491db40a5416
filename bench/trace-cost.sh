#!/usr/bin/env bash
# What --trace costs a long headless run: 10,000 keys at the menu, each a tone and a
# trace line, without a trace and with one, as the ratio of the two (goal: close to 1).
set -euo pipefail
source "$(dirname "$0")/common.sh"
need hyperfine
KEYS=${KEYS:-10000}
script="xx$(printf '{Down}%.0s' $(seq "$KEYS"))"
run="'$QUIRK' --display headless --disk '$DISK' --keys '$script' PICKER7"

hyperfine -N --warmup 5 --runs "${RUNS:-60}" --export-csv "$WORK/times.csv" \
  "$run" "$run --trace '$WORK/trace.txt'" >/dev/null 2>"$WORK/errors" || { cat "$WORK/errors" >&2; exit 1; }
# The last fields of a row: mean, stddev, median, user, system, min, max.
awk -F, -v keys="$KEYS" 'NR > 1 { wall[NR - 1] = $(NF - 4); cpu[NR - 1] = $(NF - 3) + $(NF - 2) }
  END { printf "%d keys headless, median wall / mean CPU: %.1f / %.1f ms without a trace, %.1f / %.1f ms with one: %.2fx / %.2fx\n",
        keys, wall[1] * 1000, cpu[1] * 1000, wall[2] * 1000, cpu[2] * 1000, wall[2] / wall[1], cpu[2] / cpu[1] }' "$WORK/times.csv"
# Instructions, steady where the wall clock is not (a shared machine).
if command -v valgrind >/dev/null; then
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 | awk '/refs:/ { gsub(",", "", $NF); print $NF }'
  }
  plain=$(instructions "$QUIRK" --display headless --disk "$DISK" --keys "$script" PICKER7)
  traced=$(instructions "$QUIRK" --display headless --disk "$DISK" --keys "$script" --trace "$WORK/trace.txt" PICKER7)
  awk -v p="$plain" -v t="$traced" 'BEGIN { printf "instructions: %.1f M without a trace, %.1f M with one: %.3fx\n", p / 1e6, t / 1e6, t / p }'
fi
