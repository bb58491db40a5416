#!/usr/bin/env bash
# A long key script from a file: 1,000 and 1,000,000 keys at the menu (each a Down, each
# sounding a tone), headless, the CPU and the peak resident memory (VmHWM) of each, the
# million beside the thousand; and 20,000 keys given with --keys, the most one argument
# holds, for what a script kept whole costs. Median of RUNS. Goal: the million at most
# 1 MB above the thousand.
set -euo pipefail
source "$(dirname "$0")/common.sh"
need python3
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }
RUNS=${RUNS:-3}

python3 - "$QUIRK" "$DISK" "$WORK" "$RUNS" <<'PY'
import os, statistics, subprocess, sys

quirk, disk, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])


def script(keys):
    # Past the notice and the splash, then Down after Down, a line a hundred keys.
    rows, rest = divmod(keys, 100)
    return "xx\n" + ("{Down}" * 100 + "\n") * rows + "{Down}" * rest + "\n"


def measure(args):
    """CPU seconds and peak kB of one run, as GNU time tells them."""
    ran = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", quirk, "--display", "headless", "--mute", "--disk",
                          disk] + args + ["PICKER7"], capture_output=True, text=True)
    if ran.returncode != 0:
        sys.exit(f"quirk {args[0]} ended with status {ran.returncode}: {ran.stderr}")
    user, system, peak = ran.stderr.strip().splitlines()[-1].split()
    return float(user) + float(system), int(peak)


def median_of(args):
    results = [measure(args) for _ in range(runs)]
    return statistics.median(r[0] for r in results), statistics.median(r[1] for r in results)


figures = {}
for keys in (1000, 1000000):
    path = os.path.join(work, f"{keys}.keys")
    with open(path, "w") as f:
        f.write(script(keys))
    figures[keys] = median_of(["--keys-file", path])
whole = median_of(["--keys", script(20000).replace("\n", "")])
(small_s, small_kb), (large_s, large_kb) = figures[1000], figures[1000000]
print(f"keys from a file, headless: 1,000 keys {small_s:.2f} s CPU, peak {small_kb / 1024:.1f} MB; "
      f"1,000,000 keys {large_s:.2f} s CPU ({large_s:.2f} us a key), peak {large_kb / 1024:.1f} MB "
      f"({(large_kb - small_kb) / 1024:+.2f} MB; goal <= +1 MB); 20,000 keys given with --keys: peak "
      f"{whole[1] / 1024:.1f} MB (median of {runs}; CPU in steps of 0.01 s)")
PY
