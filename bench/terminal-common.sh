# Shared by the terminal benchmarks: a disk with a settings file, a tmux server of our
# own, and the way from a fresh start to the menu. Sourced, not run.

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need tmux

SOCKET=quirk-bench-$$
t() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  t kill-server 2>/dev/null
  rm -rf "$WORK"
}

QUIRK_COMMAND="exec '$QUIRK' --display terminal --disk '$DISK' PICKER7"

# wait_for TARGET TEXT [SECONDS]: polls the pane until TEXT shows.
wait_for() {
  local target=$1 text=$2 seconds=${3:-10}
  local until=$(($(now_ns) + seconds * 1000000000))
  while [ "$(now_ns)" -lt "$until" ]; do
    t capture-pane -t "$target" -p 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.02
  done
  echo "timed out waiting for '$text' in $target" >&2
  t capture-pane -t "$target" -p >&2
  exit 1
}

# reach_menu TARGET: past the intro notice and the splash, a key for each.
reach_menu() {
  local target=$1
  wait_for "$target" "Press Any Key To Continue"
  t send-keys -t "$target" x
  local tries=0
  until t capture-pane -t "$target" -p | grep -qF "Make Your Choice:"; do
    tries=$((tries + 1))
    [ $tries -gt 60 ] && { echo "the menu did not come" >&2; exit 1; }
    sleep 0.3
    t send-keys -t "$target" x
  done
  sleep 0.5  # let the last key's present settle
}

# The menu of the same look drawn by dialog, for comparison.
DIALOG_COMMAND="exec dialog --title 'Quirkomatics, V3.01' --menu 'Make Your Choice:' 20 40 5 \
  P Pendulum O Optics R 'Rocket Sled' K 'Kite Flight' E 'Exit Menu Program'"
