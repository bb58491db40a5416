# Shared by the splash benchmarks: the quirk binary, a disk with a settings file, and the
# anchor (a loop of absolute deadlines) built for this run. Sourced, not run.

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need python3 cc
RUNS=${RUNS:-5}

cc -O2 -o "$WORK/deadline-loop" "$ROOT/bench/anchors/deadline-loop.c"

PTY="python3 $ROOT/bench/splash_pty.py"

# splash GRAPHICS [driver options]: quirk's splash in a pseudo-terminal.
splash() {
  local graphics=$1
  shift
  $PTY --quirk-splash "$@" -- "$QUIRK" --display terminal --terminal-graphics "$graphics" --mute --disk "$DISK" PICKER7
}
anchor() { $PTY "$@" -- "$WORK/deadline-loop"; }

# field NAME: the value of NAME=... from the driver's line on stdin.
field() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# runs COMMAND...: the driver's lines of RUNS runs; then `of LINES NAME` takes the
# median of one figure.
runs() { for _ in $(seq "$RUNS"); do "$@"; done; }
of() { printf '%s\n' "$1" | while read -r line; do printf '%s\n' "$line" | field "$2"; done | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf (a / b < 0.1 ? "%.3f" : "%.1f"), a / b; else print "inf" }'; }
