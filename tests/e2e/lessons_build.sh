#!/bin/bash
# The sample course is the same, byte for byte, on every build: lesson_builder run twice (once
# with espeak-ng's output cached, once from scratch) writes fifteen identical files, identical to
# the ones the build left in the program's lesson folder.
set -u
BUILD=${SONAVEL_BUILD:-$(cd "$(dirname "$0")/../.." && pwd)/build}
BUILDER=$BUILD/bin/lesson_builder
if [ ! -x "$BUILDER" ]; then
  echo "FAIL: $BUILDER was not built"
  exit 1
fi
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
"$BUILDER" --out "$OUT/a" --cache "$OUT/cache" || { echo "FAIL: first run"; exit 1; }
"$BUILDER" --out "$OUT/b" --cache "$OUT/cache" || { echo "FAIL: second run"; exit 1; }
failures=0
for f in pron stress unit{1..13}; do
  for other in "$OUT/b" "$BUILD/program/tavo"; do
    if ! cmp -s "$OUT/a/$f.swf" "$other/$f.swf"; then
      echo "FAIL $f.swf differs between $OUT/a and $other"
      failures=$((failures + 1))
    fi
  done
done
ls -l "$OUT/a" | awk 'NR > 1 { total += $5 } END { print "fifteen lessons, " total " bytes" }'
[ $failures -eq 0 ] && echo "all fifteen lessons identical on every run"
[ $failures -eq 0 ]
