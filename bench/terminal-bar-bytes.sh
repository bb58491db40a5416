#!/usr/bin/env bash
# Bytes sent to the terminal for one move of the menu bar (the Down key), quirk beside
# dialog --menu doing the same, as tmux receives them from the program.
set -euo pipefail
source "$(dirname "$0")/terminal-common.sh"
need dialog

# bytes_for_down TARGET: the program's output while one Down key is handled.
bytes_for_down() {
  local target=$1 log=$WORK/$1.bytes
  : >"$log"
  t pipe-pane -t "$target" -o "cat >>'$log'"
  sleep 0.3
  t send-keys -t "$target" Down
  sleep 1
  t pipe-pane -t "$target"
  sleep 0.2
  wc -c <"$log"
}

t new-session -d -s quirk -x 80 -y 25 "$QUIRK_COMMAND"
reach_menu quirk
quirk_bytes=$(bytes_for_down quirk)

t new-session -d -s dialog -x 80 -y 25 "$DIALOG_COMMAND"
wait_for dialog "Exit Menu Program"
sleep 0.5
dialog_bytes=$(bytes_for_down dialog)

echo "terminal bytes for one bar move: quirk ${quirk_bytes} bytes, dialog --menu ${dialog_bytes} bytes"
