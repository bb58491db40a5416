#!/usr/bin/env bash
# Time from start to the first screen drawn in an 80x25 tmux pane: quirk's intro notice,
# beside dialog --menu in the same run. Median of RUNS starts each.
set -euo pipefail
source "$(dirname "$0")/terminal-common.sh"
need dialog

RUNS=${RUNS:-5}

t new-session -d -s start -x 80 -y 25 "sleep 600"

# first_screen COMMAND TEXT: milliseconds from respawning the pane to TEXT on it.
first_screen() {
  local command=$1 text=$2
  t respawn-pane -k -t start "sleep 600"
  t clear-history -t start
  sleep 0.2
  local begin=$(now_ns)
  t respawn-pane -k -t start "$command"
  until t capture-pane -t start -p | grep -qF -- "$text"; do sleep 0.002; done
  echo $((($(now_ns) - begin) / 1000000))
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

quirk_ms=$(for _ in $(seq "$RUNS"); do first_screen "$QUIRK_COMMAND" "Press Any Key To Continue"; done | median)
dialog_ms=$(for _ in $(seq "$RUNS"); do first_screen "$DIALOG_COMMAND" "Exit Menu Program"; done | median)

echo "terminal startup to first screen: quirk ${quirk_ms} ms, dialog --menu ${dialog_ms} ms (median of ${RUNS}, tmux 80x25)"
