#!/usr/bin/env bash
# Peak resident memory (VmHWM) of quirk's window at the menu under Xvfb (no GPU), as it
# draws (its window surface) and through OpenGL (llvmpipe here, as it drew before), beside
# a minimal SDL window of the same size drawn through its surface (bench/anchors), in the
# same run; and whether a software OpenGL stack is mapped. Goal: <= 40 MB where no GPU.
set -euo pipefail
source "$(dirname "$0")/window-common.sh"
command -v cc >/dev/null 2>&1 && command -v pkg-config >/dev/null 2>&1 || { echo "needs cc and pkg-config" >&2; exit 1; }

start_xvfb
# shellcheck disable=SC2046
cc -O2 -o "$WORK/sdlwindow" "$ROOT/bench/anchors/sdlwindow.c" $(pkg-config --cflags --libs sdl2)

gl_mapped() { grep -c -E 'libLLVM|libGLX_mesa|swrast|llvmpipe' "/proc/$1/maps" || true; }

# window_at_menu NAME ENV...: quirk at the menu; prints "peak_kb gl_maps".
window_at_menu() {
  local name=$1
  shift
  env DISPLAY="$DISPLAY_NAME" SDL_VIDEODRIVER=x11 WAYLAND_DISPLAY= "$@" \
    "$QUIRK" --display window --disk "$DISK" --keys 'xx' --trace "$WORK/$name.trace" PICKER7 >"$WORK/$name.log" 2>&1 &
  local pid=$!
  PIDS+=("$pid")
  wait_for_events "$WORK/$name.trace" "mode 0" 2 "$pid"
  sleep 1
  echo "$(peak_kb "$pid") $(gl_mapped "$pid")"
  kill "$pid"
}

read -r surface_kb surface_gl < <(window_at_menu surface)
read -r gl_kb gl_gl < <(window_at_menu opengl SDL_RENDER_DRIVER=opengl)

DISPLAY=$DISPLAY_NAME SDL_VIDEODRIVER=x11 "$WORK/sdlwindow" &
anchor_pid=$!
PIDS+=("$anchor_pid")
sleep 1.5
anchor_kb=$(peak_kb "$anchor_pid")

echo "window peak RSS at the menu under Xvfb: quirk $(mb "$surface_kb") MB (software GL mapped: $([ "$surface_gl" = 0 ] && echo no || echo yes))," \
  "through OpenGL $(mb "$gl_kb") MB (software GL mapped: $([ "$gl_gl" = 0 ] && echo no || echo yes))," \
  "minimal SDL surface window $(mb "$anchor_kb") MB (quirk / anchor $(awk -v a="$surface_kb" -v b="$anchor_kb" 'BEGIN { printf "%.1f", a / b }'); goal <= 40 MB)"
