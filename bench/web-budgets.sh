#!/usr/bin/env bash
# The web site's budgets. What the first screen needs (the page, quirk.js with the
# page's script in it, quirk.wasm and the icon) at most 160 KB compressed with gzip -9;
# the self-contained page and what loads after the first screen are reported apart.
# Then the timings of web-first-screen.py: cold against its anchor, over a slow line,
# warm, and the CPU of an idle menu. Build the site first (make web).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SITE=${SITE:-$ROOT/build-web/site}
[ -f "$SITE/quirk.wasm" ] || { echo "no site at $SITE (make web, or set SITE=...)" >&2; exit 1; }

packed() { gzip -9c "$SITE/$1" | wc -c; }
show() {
  local total=0 file raw size
  for file in "$@"; do
    raw=$(stat -c %s "$SITE/$file")
    size=$(packed "$file")
    total=$((total + size))
    printf '  %-22s %8d bytes, %7d with gzip -9\n' "$file" "$raw" "$size"
  done
  echo "$total"
}

status=0
echo "what the first screen needs:"
first=$(show index.html quirk.js quirk.wasm quirk.svg)
echo "$first" | sed '$d'
first=$(echo "$first" | tail -1)
printf '  together %d KB with gzip -9 (goal: at most 160 KB)\n' $(((first + 1023) / 1024))
[ "$first" -le $((160 * 1024)) ] || status=1
echo "after the first screen:"
show worklet.js sw.js manifest.webmanifest quirk-192.png quirk-512.png | sed '$d'
echo "the self-contained page:"
show quirkomatics.html | sed '$d'

/usr/bin/python3 "$ROOT/bench/web-first-screen.py" --site "$SITE" "$@" || status=1
exit $status
