#!/usr/bin/env python3
"""Runs a program in a pseudo-terminal and measures a window of its life: CPU from the
scheduler's account, bytes written to the terminal, and (with --strace) when each write
left after the wait before it ended. Used by the splash benchmarks; not run on its own.

  splash_pty.py [--quirk-splash] [--strace] [--rss] [--seconds S] [--columns C --rows R
                 --pixels WxH] -- PROGRAM ARGS...

With --quirk-splash it first gets quirk from its intro notice into the splash animation.
With --rss it also reads the resident memory at the notice, in the splash, and at the
menu after it, and whether libchafa is still mapped there. Prints one line of name=value
pairs."""

import argparse
import fcntl
import os
import pty
import re
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

TICK_SECONDS = 1 / 18.2


def cpu_ns(pid):
    # Every thread of the process: /proc/PID/schedstat is the main thread alone.
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total


class Pty:
    def __init__(self, argv, columns, rows, width, height, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.update(env)
            os.execvp(argv[0], argv)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, width, height))
        self.seen = bytearray()

    def read_for(self, seconds):
        """Reads for the time; returns the bytes read meanwhile."""
        got = bytearray()
        until = time.monotonic() + seconds
        while True:
            left = until - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 1 << 20)
                except OSError:
                    break
                got += chunk
        self.seen += got
        return bytes(got)

    def read_burst(self, gap):
        """Reads from the first byte until the output pauses for `gap` seconds."""
        got = bytearray()
        while True:
            ready, _, _ = select.select([self.fd], [], [], gap if got else 5)
            if not ready:
                break
            try:
                got += os.read(self.fd, 1 << 20)
            except OSError:
                break
        self.seen += got
        return bytes(got)

    def wait_for(self, text, seconds=10):
        until = time.monotonic() + seconds
        while text not in self.seen:
            if time.monotonic() > until:
                sys.exit(f"timed out waiting for {text!r}")
            self.read_for(0.02)

    def close(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def maps_chafa(pid):
    with open(f"/proc/{pid}/maps") as f:
        return "libchafa" in f.read()


def lateness_ms(trace, pid):
    """Milliseconds from the end of each wait that ran out (ppoll or clock_nanosleep,
    longer than 2 ms) to the first write to the terminal after it."""
    line_re = re.compile(r"^(\d+)\s+(\d+\.\d+) (\w+)\((.*)\) += (.*?) <(\d+\.\d+)>$")
    woke = None
    late = []
    for line in trace.splitlines():
        m = line_re.match(line)
        if not m or int(m.group(1)) != pid:
            continue
        start, call, args, result, duration = float(m.group(2)), m.group(3), m.group(4), m.group(5), float(m.group(6))
        if call in ("ppoll", "clock_nanosleep") and duration > 0.002 and result.startswith("0"):
            woke = start + duration
        elif call == "write" and args.startswith("1,") and woke is not None:
            late.append((start - woke) * 1000)
            woke = None
    return late


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quirk-splash", action="store_true")
    parser.add_argument("--strace", action="store_true")
    parser.add_argument("--rss", action="store_true")
    parser.add_argument("--seconds", type=float, default=2.2)
    parser.add_argument("--columns", type=int, default=80)
    parser.add_argument("--rows", type=int, default=25)
    parser.add_argument("--pixels", default="800x500")
    parser.add_argument("argv", nargs="+")
    args = parser.parse_args()
    width, height = (int(v) for v in args.pixels.split("x"))

    env = {"TERM": "xterm-256color", "COLORTERM": "truecolor"}
    for name in ("TMUX", "STY", "KITTY_WINDOW_ID"):
        os.environ.pop(name, None)
    term = Pty(args.argv, args.columns, args.rows, width, height, env)
    try:
        first = 0
        memory = {}
        if args.quirk_splash:
            term.wait_for(b"Continue")
            term.read_for(0.3)
            memory["rss_notice_kb"] = rss_kb(term.pid)
            os.write(term.fd, b"x")
            # The whole splash is drawn at once, then the band ripples a tick apart.
            first = len(term.read_burst(0.02))
            term.read_for(0.5)
        else:
            term.read_for(0.3)

        tracer = None
        if args.strace:
            trace_file = tempfile.NamedTemporaryFile(prefix="splash-strace-", delete=False)
            tracer = subprocess.Popen(
                ["strace", "-f", "-ttt", "-T", "-e", "trace=ppoll,clock_nanosleep,write", "-p", str(term.pid),
                 "-o", trace_file.name], stderr=subprocess.DEVNULL)
            term.read_for(0.5)  # attached

        before = cpu_ns(term.pid)
        begin = time.monotonic()
        sent = len(term.read_for(args.seconds))
        elapsed = time.monotonic() - begin
        after = cpu_ns(term.pid)

        fields = {
            "cpu_ms_per_20_ticks": (after - before) / 1e6 * (20 * TICK_SECONDS) / elapsed,
            "bytes_per_s": sent / elapsed,
            "first_bytes": first,
        }
        fields.update(memory)
        if args.rss:
            fields["rss_splash_kb"] = rss_kb(term.pid)
            os.write(term.fd, b"x")
            term.wait_for(b"Choice")
            term.read_for(0.5)
            fields["rss_menu_kb"] = rss_kb(term.pid)
            fields["chafa_at_menu"] = "yes" if maps_chafa(term.pid) else "no"
        if tracer is not None:
            tracer.terminate()
            tracer.wait()
            with open(trace_file.name) as f:
                late = lateness_ms(f.read(), term.pid)
            os.unlink(trace_file.name)
            if late:
                fields["late_ms"] = statistics.median(late)
                fields["jitter_ms"] = statistics.pstdev(late)
                fields["frames"] = len(late)
        print(" ".join(f"{k}={v:.3f}" if isinstance(v, float) else f"{k}={v}" for k, v in fields.items()))
    finally:
        term.close()


main()
