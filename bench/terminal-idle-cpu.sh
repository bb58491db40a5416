#!/usr/bin/env bash
# CPU used by quirk waiting for a key at the menu in the terminal front end, over 10 s,
# in % of one core (goal: under 0.5%).
set -euo pipefail
source "$(dirname "$0")/terminal-common.sh"

SECONDS_MEASURED=${SECONDS_MEASURED:-10}

t new-session -d -s idle -x 80 -y 25 "$QUIRK_COMMAND"
reach_menu idle
pid=$(t display -p -t idle '#{pane_pid}')

# Nanoseconds of CPU from the scheduler's own account (user and system).
cpu_ns() { awk '{print $1}' "/proc/$pid/schedstat"; }

before=$(cpu_ns)
start=$(now_ns)
sleep "$SECONDS_MEASURED"
after=$(cpu_ns)
end=$(now_ns)

percent=$(awk -v c=$((after - before)) -v w=$((end - start)) 'BEGIN { printf "%.3f", 100 * c / w }')
echo "terminal idle CPU: ${percent}% of one core over ${SECONDS_MEASURED} s waiting at the menu (goal < 0.5%)"
