#!/usr/bin/env bash
# CPU for 20 ticks of the splash animation in block-symbols mode (80x25), beside a loop of
# absolute deadlines at the same pace. Median of RUNS. Goal: quirk at most 10 ms.
set -euo pipefail
source "$(dirname "$0")/terminal-splash-common.sh"

quirk=$(of "$(runs splash symbols)" cpu_ms_per_20_ticks)
loop=$(of "$(runs anchor)" cpu_ms_per_20_ticks)
echo "splash CPU for 20 ticks, symbols 80x25: quirk ${quirk} ms, deadline loop ${loop} ms" \
  "(x$(ratio "$quirk" "$loop"), median of ${RUNS}; goal <= 10 ms)"
