# Shared by the splash benchmarks: the quirk binary, a disk with a settings file, and the
# anchor (a loop of absolute deadlines) built for this run. Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUIRK=${QUIRK:-$ROOT/build/app/quirk}
[[ $QUIRK = /* ]] || QUIRK=$ROOT/$QUIRK
RUNS=${RUNS:-5}

for tool in python3 cc; do
  command -v "$tool" >/dev/null 2>&1 || { echo "needs $tool" >&2; exit 1; }
done
[ -x "$QUIRK" ] || { echo "no quirk binary at $QUIRK (set QUIRK=...)" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DISK=$WORK/disk
mkdir -p "$DISK"
printf '2\r\n1\r\n14\r\n"A:"\r\n1\r\n0\r\n0\r\n' >"$DISK/setup.dat"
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
