# Shared by every benchmark on a quirk binary: the binary (QUIRK, made absolute), a work
# folder (WORK) gone at exit, a disk in it with a settings file (DISK), and how to ask
# for a tool and read a peak. Sourced, not run; a script that starts more redefines
# cleanup, which the exit trap calls, and removes WORK there too.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUIRK=${QUIRK:-$ROOT/build/app/quirk}
[[ $QUIRK = /* ]] || QUIRK=$ROOT/$QUIRK

# need TOOL...: stops unless each is on the PATH.
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "needs $tool (tools/install-deps test)" >&2; exit 1; }
  done
}

[ -x "$QUIRK" ] || { echo "no quirk binary at $QUIRK (set QUIRK=...)" >&2; exit 1; }

WORK=$(mktemp -d)
DISK=$WORK/disk
mkdir -p "$DISK"
printf '2\r\n1\r\n14\r\n"A:"\r\n1\r\n0\r\n0\r\n' >"$DISK/setup.dat"
cleanup() { rm -rf "$WORK"; }
trap cleanup EXIT

now_ns() { date +%s%N; }

# peak_kb PID: the process's peak resident set (VmHWM), in kB; mb KB: that in MB.
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
