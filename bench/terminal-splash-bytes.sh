#!/usr/bin/env bash
# Bytes a second sent to the terminal while the splash ripples, as kitty images and as
# sixels (80x25 cells of 10x20 pixels), beside what sending the whole first picture at
# every tick would cost. Median of RUNS. Goal: at most 100 kB/s each.
set -euo pipefail
source "$(dirname "$0")/terminal-splash-common.sh"

for graphics in kitty sixel; do
  lines=$(runs splash "$graphics")
  rate=$(of "$lines" bytes_per_s)
  whole=$(of "$lines" first_bytes)
  every_tick=$(awk -v w="$whole" 'BEGIN { printf "%.0f", w * 18.2 }')
  echo "splash output, $graphics: quirk $(awk -v r="$rate" 'BEGIN { printf "%.1f", r / 1000 }') kB/s," \
    "whole picture every tick $(awk -v r="$every_tick" 'BEGIN { printf "%.1f", r / 1000 }') kB/s" \
    "(x$(ratio "$rate" "$every_tick"), median of ${RUNS}; goal <= 100 kB/s)"
done
