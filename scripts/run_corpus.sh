#!/usr/bin/env bash
# Runs `swfrun --case` over every case folder (a folder holding test.toml) under the folders given
# (default: the shared corpus beside the repository), prints each result line and ends with
# "N passed, N failed". Exit status 0 when nothing failed.
#   SWFRUN=path/to/swfrun   the runner (default: build/bin/swfrun, else build-*/bin/swfrun)
#   JOBS=N                  cases run in parallel (default 8)
#   CASE_TIMEOUT=S          seconds one case may take (default 120)
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
swfrun="${SWFRUN:-}"
if [ -z "$swfrun" ]; then
  for c in "$root/build/bin/swfrun" "$root"/build-*/bin/swfrun; do
    if [ -x "$c" ]; then swfrun="$c"; break; fi
  done
fi
if [ -z "$swfrun" ] || [ ! -x "$swfrun" ]; then
  echo "run_corpus: no swfrun found (build it, or set SWFRUN)" >&2
  exit 2
fi
[ $# -eq 0 ] && set -- "$(cd "$root/../shared/corpus" 2>/dev/null && pwd || echo "$root/../shared/corpus")"
jobs="${JOBS:-8}"
timeout_s="${CASE_TIMEOUT:-120}"
results="$(mktemp)"
trap 'rm -f "$results"' EXIT

for dir in "$@"; do
  find "$dir" -name test.toml -printf '%h\n'
done | sort -u | xargs -r -P "$jobs" -I{} sh -c '
  out=$(timeout "$2" "$1" --case "$3" 2>/dev/null | tail -n 1)
  case "$out" in
    PASS*|FAIL*) echo "$out" ;;
    *) echo "FAIL $3: runner crashed or timed out" ;;
  esac' _ "$swfrun" "$timeout_s" {} | tee "$results"

passed=$(grep -c '^PASS ' "$results")
failed=$(grep -c '^FAIL ' "$results")
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
