#!/usr/bin/env bash
# Peak resident memory (VmHWM) at the menu in the terminal front end, sound on and
# muted, beside dialog --menu showing the same menu in the same run.
set -euo pipefail
source "$(dirname "$0")/terminal-common.sh"
need dialog

# peak_kb TARGET: the pane's process's peak resident set, in kB.
peak_kb() {
  local pid
  pid=$(t display -p -t "$1" '#{pane_pid}')
  awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
}

mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

t new-session -d -s sound -x 80 -y 25 "exec '$QUIRK' --display terminal --sound on --disk '$DISK' PICKER7"
reach_menu sound
sleep 1  # the speaker opens after the first screen
sound_kb=$(peak_kb sound)

t new-session -d -s mute -x 80 -y 25 "exec '$QUIRK' --display terminal --mute --disk '$DISK' PICKER7"
reach_menu mute
mute_kb=$(peak_kb mute)

t new-session -d -s dialog -x 80 -y 25 "$DIALOG_COMMAND"
wait_for dialog "Exit Menu Program"
dialog_kb=$(peak_kb dialog)

audio="an audio device"
[ -e /proc/asound/cards ] && grep -q "no soundcards" /proc/asound/cards && audio="no sound card"
[ -e /proc/asound/cards ] || audio="no sound card"
echo "terminal peak RSS at the menu: quirk sound on $(mb "$sound_kb") MB, muted $(mb "$mute_kb") MB," \
  "dialog --menu $(mb "$dialog_kb") MB (ratio $(awk -v a="$sound_kb" -v b="$dialog_kb" 'BEGIN { printf "%.1f", a / b }'); $audio; goal <= 8 MB with sound on)"
