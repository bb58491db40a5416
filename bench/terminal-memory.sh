#!/usr/bin/env bash
# Peak resident memory (VmHWM) at the menu in the terminal front end, sound on and
# muted, beside dialog --menu showing the same menu in the same run. The speaker uses
# whatever this machine has; to measure it with a sound server where there is none, run
# a PulseAudio of your own with a null sink and point XDG_RUNTIME_DIR at it:
#   XDG_RUNTIME_DIR=$dir pulseaudio -n --daemonize=no --exit-idle-time=-1 \
#     -L module-null-sink -L module-native-protocol-unix &
# (with libasound2-plugins, ALSA's default device then leads to it).
set -euo pipefail
source "$(dirname "$0")/terminal-common.sh"
need dialog

# pane_peak_kb TARGET: the pane's process's peak resident set, in kB.
pane_peak_kb() { peak_kb "$(t display -p -t "$1" '#{pane_pid}')"; }

# at_menu NAME ENV...: quirk's peak at the menu, sound on, with the environment given.
at_menu() {
  local name=$1
  shift
  t new-session -d -s "$name" -x 80 -y 25 "exec env $* '$QUIRK' --display terminal --sound on --disk '$DISK' PICKER7"
  reach_menu "$name"
  sleep 1  # the speaker opens after the first screen; the menu's tones have played
  pane_peak_kb "$name"
}

sound_kb=$(at_menu sound)
# The same through SDL's audio, as the speaker was opened before it had a module of its
# own: where a sound server runs, SDL_AUDIODRIVER sends the speaker to SDL.
sdl=""
if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/pulse/native" ]; then
  sdl=", through SDL $(mb "$(at_menu sdl SDL_AUDIODRIVER=pulseaudio)") MB"
fi

t new-session -d -s mute -x 80 -y 25 "exec '$QUIRK' --display terminal --mute --disk '$DISK' PICKER7"
reach_menu mute
mute_kb=$(pane_peak_kb mute)

t new-session -d -s dialog -x 80 -y 25 "$DIALOG_COMMAND"
wait_for dialog "Exit Menu Program"
dialog_kb=$(pane_peak_kb dialog)

audio="no sound card, no sound server"
grep -qsv "no soundcards" /proc/asound/cards && audio="a sound card"
[ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && audio="a PulseAudio server"
echo "terminal peak RSS at the menu: quirk sound on $(mb "$sound_kb") MB$sdl, muted $(mb "$mute_kb") MB," \
  "dialog --menu $(mb "$dialog_kb") MB (sound on / dialog $(awk -v a="$sound_kb" -v b="$dialog_kb" 'BEGIN { printf "%.1f", a / b }'); $audio; goal <= 8 MB with sound on)"
