#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds the program, lays out its folder with the
# two sounds and the sample course, and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SONAVEL_BUILD_DIR:-$root/build}
bash "$root/scripts/install-packages.sh"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program with its sounds, the sample course (the lesson folder build/program/tavo/) and the
# headless runner build/bin/swfrun.
targets=(sonavel)
available=$(cmake --build "$build" --target help)
for t in lessons swfrun; do
  grep -q "^$t:" <<<"$available" && targets+=("$t")
done
cmake --build "$build" --target "${targets[@]}"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Built $build/program/sonavel; no display to show it on (start it from a desktop session)." >&2
  exit 0
fi
exec "$build/program/sonavel"
