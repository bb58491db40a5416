#!/usr/bin/env bash
# Time from start to the first screen: quirk's intro notice (the first screen of GO on a
# disk with its settings) beside dialog --menu, in the same run, alternating, median of
# RUNS starts each, as a ratio; and the bytes of each first screen.
#  - a bare pseudo-terminal that answers no query (TERM=xterm-256color, no multiplexer):
#    a front end that waits for the terminal's answer shows it here;
#  - tmux 80x24 with TERM=tmux-256color, read through a control-mode client, which
#    reports the pane's output as it comes (no polling of capture-pane in the figure).
#    Goal: quirk no later than dialog, its first screen at most 1.6 kB.
set -euo pipefail
source "$(dirname "$0")/terminal-common.sh"
need dialog python3

RUNS=${RUNS:-21}
printf 'ECHO OFF\r\nPICKER7\r\n' >"$DISK/go.bat"


python3 - "$QUIRK" "$DISK" "$RUNS" "$SOCKET" <<'PY'
import fcntl, os, pty, re, select, shlex, statistics, struct, subprocess, sys, termios, time

quirk, disk, runs, socket = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
QUIRK = [quirk, "--display", "terminal", "--mute", "--disk", disk, "GO"]
DIALOG = ["dialog", "--title", "Quirkomatics, V3.01", "--menu", "Make Your Choice:", "20", "40", "5",
          "P", "Pendulum", "O", "Optics", "R", "Rocket Sled", "K", "Kite Flight", "E", "Exit Menu Program"]
QUIRK_TEXT, DIALOG_TEXT = b"Continue", b"Exit Menu Program"


def bare_pty_ms(argv, text):
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "STY", "COLORTERM", "KITTY_WINDOW_ID")}
    env["TERM"] = "xterm-256color"
    begin = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen = b""
    elapsed = None
    while elapsed is None:
        ready, _, _ = select.select([fd], [], [], 5)
        if not ready:
            break
        try:
            seen += os.read(fd, 65536)
        except OSError:
            break
        if text in seen:
            elapsed = (time.perf_counter() - begin) * 1000
    seen += read_until_quiet(fd)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return (elapsed if elapsed is not None else float("nan")), len(seen)


def read_until_quiet(fd, gap=0.15):
    """What comes next until the output pauses: the rest of the first screen."""
    got = b""
    while True:
        ready, _, _ = select.select([fd], [], [], gap)
        if not ready:
            return got
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return got
        if not chunk:
            return got
        got += chunk


class Control:
    """A tmux control-mode client on a server of our own; each start gets a fresh 80x24
    window (respawning a pane in place has crashed tmux 3.3)."""

    def __init__(self):
        tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
        # No window-size or default-size options: with either set, tmux 3.3 dies on new-window.
        subprocess.run(tmux + ["new-session", "-d", "-s", "start", "-x", "80", "-y", "24", "sleep 600", ";",
                               "set", "-g", "default-terminal", "tmux-256color"], check=True)
        self.client = subprocess.Popen(tmux + ["-C", "attach", "-t", "start"], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, bufsize=0)
        self.send("refresh-client -C 80x24")
        self.drain(0.3)

    def send(self, line):
        self.client.stdin.write(line.encode() + b"\n")

    def lines(self, timeout, gap=None):
        """The client's lines until the time, or until none comes for `gap` seconds."""
        fd = self.client.stdout.fileno()
        buffered = b""
        until = time.perf_counter() + timeout
        while time.perf_counter() < until:
            wait = max(0, until - time.perf_counter())
            ready, _, _ = select.select([fd], [], [], wait if gap is None else min(wait, gap))
            if not ready:
                return
            chunk = os.read(fd, 65536)
            if not chunk:
                return
            buffered += chunk
            *complete, buffered = buffered.split(b"\n")
            for line in complete:
                if line.startswith(b"%exit"):
                    sys.exit("tmux control client: " + line.decode(errors="replace"))
                yield line

    def drain(self, seconds):
        for _ in self.lines(seconds):
            pass

    def first_screen_ms(self, argv, text):
        begin = time.perf_counter()
        self.send("new-window -d -n measured " + shlex.quote("exec " + shlex.join(argv)))
        seen = b""
        elapsed = float("nan")
        for line in self.lines(5):
            seen += self.output(line)
            if text in seen:
                elapsed = (time.perf_counter() - begin) * 1000
                break
        for line in self.lines(1, gap=0.15):
            seen += self.output(line)
        self.send("kill-window -t measured")
        self.drain(0.3)
        return elapsed, len(seen)

    @staticmethod
    def output(line):
        """The pane's bytes in a %output line, unescaped."""
        if not line.startswith(b"%output ") or line.count(b" ") < 2:
            return b""
        return re.sub(rb"\\([0-7]{3})", lambda m: bytes([int(m.group(1), 8)]), line.split(b" ", 2)[2])


def compare(where, measure, goal):
    quirk_ms, dialog_ms, quirk_bytes, dialog_bytes = [], [], [], []
    for _ in range(runs):
        for argv, text, times, sizes in ((QUIRK, QUIRK_TEXT, quirk_ms, quirk_bytes),
                                         (DIALOG, DIALOG_TEXT, dialog_ms, dialog_bytes)):
            ms, size = measure(argv, text)
            times.append(ms)
            sizes.append(size)
    q, d = statistics.median(quirk_ms), statistics.median(dialog_ms)
    print(f"start to first screen, {where}: quirk {q:.1f} ms, dialog --menu {d:.1f} ms, "
          f"ratio {q / d:.2f} (median of {runs}); first screen quirk {statistics.median(quirk_bytes):.0f} bytes, "
          f"dialog {statistics.median(dialog_bytes):.0f} bytes{goal}")


compare("bare pty answering no query", bare_pty_ms, "")
control = Control()
compare("tmux 80x24", control.first_screen_ms, " (goal: ratio <= 1, quirk <= 1.6 kB)")
PY
