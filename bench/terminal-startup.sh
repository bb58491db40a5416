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

# The same in a bare pseudo-terminal, read directly: without tmux's capture-pane in the
# loop the figure is not rounded to the cost of polling it.
command -v python3 >/dev/null 2>&1 || exit 0
python3 - "$QUIRK" "$DISK" "$RUNS" <<'PY'
import os, pty, select, statistics, struct, sys, termios, fcntl, time

quirk, disk, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def first_screen_ms(argv, text):
    begin = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "tmux-256color"  # plain text screens, no terminal queries
        os.environ["TMUX"] = "bench"
        os.execvp(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen = b""
    while text not in seen:
        ready, _, _ = select.select([fd], [], [], 5)
        if not ready:
            break
        try:
            seen += os.read(fd, 65536)
        except OSError:
            break
    elapsed = (time.perf_counter() - begin) * 1000
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return elapsed

quirk_ms = statistics.median(
    first_screen_ms([quirk, "--display", "terminal", "--disk", disk, "PICKER7"], b"Continue") for _ in range(runs))
dialog_ms = statistics.median(
    first_screen_ms(["dialog", "--title", "Quirkomatics, V3.01", "--menu", "Make Your Choice:", "20", "40", "5", "P", "Pendulum", "O", "Optics", "R",
                     "Rocket Sled", "K", "Kite Flight", "E", "Exit Menu Program"], b"Program") for _ in range(runs))
print(f"terminal startup to first screen in a bare pty: quirk {quirk_ms:.1f} ms, dialog --menu {dialog_ms:.1f} ms "
      f"(median of {runs})")
PY
