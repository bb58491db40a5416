#!/usr/bin/env bash
# Resident memory (VmRSS) of quirk in the terminal with the splash in block symbols: at the
# intro notice, before any picture; in the splash, with the pictures module (libchafa,
# libglib) loaded; and at the menu after it, where the module has been let go (libglib
# cannot be unloaded, so only libchafa's part comes back). Median of RUNS.
set -euo pipefail
source "$(dirname "$0")/terminal-splash-common.sh"

lines=$(runs splash symbols --rss --seconds 0.5)
kb() { of "$lines" "$1"; }
chafa=$(printf '%s\n' "$lines" | field chafa_at_menu | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }')
echo "terminal RSS, symbols splash: notice $(mb "$(kb rss_notice_kb)") MB, splash $(mb "$(kb rss_splash_kb)") MB," \
  "menu after it $(mb "$(kb rss_menu_kb)") MB (libchafa still mapped at the menu: $chafa; median of ${RUNS})"
