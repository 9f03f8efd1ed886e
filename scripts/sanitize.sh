#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer in its own build
# folder, run under the same headless X server and sound server as scripts/test.sh.
#
#   scripts/sanitize.sh [CTEST ARGS ...]      e.g. scripts/sanitize.sh -R test_swf
#
# Environment: SONAVEL_SANITIZE_BUILD (build folder, default build-sanitize).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SONAVEL_SANITIZE_BUILD:-$root/build-sanitize}
start=$(date +%s)
bash "$root/scripts/install-packages.sh"
cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONAVEL_SANITIZE=ON >/dev/null
cmake --build "$build" -j 8
echo "sanitize.sh: built in $(( $(date +%s) - start )) s"
# Instrumented frames are many times larger: give deep (but bounded) script recursion room.
ulimit -s 262144 2>/dev/null || true
source "$root/scripts/test-services.sh"
sonavel_start_services
trap sonavel_stop_services EXIT
# Leaks inside system libraries (fontconfig caches, the X and sound client libraries) are theirs.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
status=0
ctest --output-on-failure -j 8 --timeout 1800 "$@" || status=$?
echo "sanitize.sh: finished in $(( $(date +%s) - start )) s"
exit $status
