#!/usr/bin/env bash
# The test build as a new developer meets it: `make test` (configure, build, run every
# test) from a clean clone of HEAD, pinned to two cores. Goal: at most 90 s. Then how
# many test binaries one changed program file relinks.
#
#   bench/test-build.sh [COMMIT]     (default HEAD; e.g. an older commit to compare)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
commit=${1:-HEAD}
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# Run as root, a test drops to an unprivileged user that must reach the clone's quirk.
chmod 755 "$scratch"

git clone -q "$root" "$scratch/quirk"
cd "$scratch/quirk"
git checkout -q "$commit"
begin=$(date +%s.%N)
taskset -c 0,1 make test > "$scratch/log" 2>&1 || { grep -E "Failure|Expected|Which|FAILED|\*\*\*" "$scratch/log" | head -40; exit 1; }
end=$(date +%s.%N)
echo "make test from a clean clone on 2 cores: $(echo "$end - $begin" | bc | xargs printf '%.0f') s (goal <= 90 s)"

touch setup/yesno.cpp
relinked=$(taskset -c 0,1 cmake --build build -j 2 2>&1 | grep -cE "Linking CXX executable (tests/)?test_" || true)
echo "test binaries relinked after a change to setup/yesno.cpp: $relinked of $(find build/tests -maxdepth 1 -name "test_*" -type f -executable | wc -l)"
