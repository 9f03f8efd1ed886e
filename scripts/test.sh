#!/usr/bin/env bash
# Builds everything and runs every test. Starts its own X server (Xvfb) and PulseAudio null sink
# when none is running, and stops what it started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SONAVEL_BUILD_DIR:-$root/build}
bash "$root/scripts/install-packages.sh"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
source "$root/scripts/test-services.sh"
sonavel_start_services
trap sonavel_stop_services EXIT
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 900
