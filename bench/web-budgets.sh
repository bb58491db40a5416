#!/usr/bin/env bash
# The web site's budgets: quirk.wasm plus quirk.js at most 400 KB compressed with
# gzip -9, and the first screen within 300 ms of the page's start in headless Chromium;
# also the CPU an idle menu costs the page. Build the site first (make web).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SITE=${SITE:-$ROOT/build-web/site}
[ -f "$SITE/quirk.wasm" ] || { echo "no site at $SITE (make web, or set SITE=...)" >&2; exit 1; }

status=0
total=0
for file in quirk.wasm quirk.js; do
  raw=$(stat -c %s "$SITE/$file")
  packed=$(gzip -9c "$SITE/$file" | wc -c)
  total=$((total + packed))
  printf '%-11s %8d bytes, %7d with gzip -9\n' "$file" "$raw" "$packed"
done
printf 'together    %d KB with gzip -9 (goal: at most 400 KB)\n' $(((total + 1023) / 1024))
[ "$total" -le $((400 * 1024)) ] || status=1

/usr/bin/python3 "$ROOT/bench/web-first-screen.py" --site "$SITE" "$@" || status=1
exit $status
