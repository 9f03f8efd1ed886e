#!/usr/bin/env bash
# Soak: the real program under X opens every sample lesson in turn with real clicks, round after
# round, letting each play for a moment. The resident memory after the first round and after the
# last must differ by less than 5 MB, the program must answer throughout, and in a sanitizer build
# (SONAVEL_SANITIZE) LeakSanitizer must find nothing when the window is closed.
#
#   SONAVEL_SOAK_ROUNDS   rounds (default 20, as a ctest case; the full soak is 300, about 25 min)
#   SONAVEL_SOAK_DWELL    seconds each lesson plays (default 0.25)
source "$SONAVEL_SOURCE/tests/e2e/course_lib.bash"

ROUNDS=${SONAVEL_SOAK_ROUNDS:-20}
DWELL=${SONAVEL_SOAK_DWELL:-0.25}
for f in pron stress unit{1..13}; do
  [ -f "$SONAVEL_BUILD/program/tavo/$f.swf" ] || { echo "FAIL: $f.swf was not built"; exit 1; }
done
SANITIZED=0
grep -q '^SONAVEL_SANITIZE:BOOL=ON' "$SONAVEL_BUILD/CMakeCache.txt" 2>/dev/null && SANITIZED=1

start_own_sink
trap course_cleanup EXIT
PROGRAM="$WORK/program"
mkdir -p "$PROGRAM/tavo"
cp "$SONAVEL_BUILD/program/sonavel" "$SONAVEL_BUILD/program/click.wav" "$SONAVEL_BUILD/program/Dead.wav" "$PROGRAM/"
cp "$SONAVEL_BUILD"/program/tavo/*.swf "$PROGRAM/tavo/"

export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SONAVEL_SOURCE/scripts/lsan.supp:print_suppressions=0}
"$PROGRAM/sonavel" 2> "$WORK/stderr" &
APP_PID=$!
WID=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sonavel V6010$' | head -1)
[ -n "$WID" ] || { echo "the window did not appear"; cat "$WORK/stderr"; exit 1; }
sleep 1

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"; }
# Every lesson control once: the thirteen menu pictures, then rb2 (stress) and rb1 (pron).
one_round() {
  local k
  for k in $(seq 13); do
    click_at "${IM_X[$k]}" "${IM_Y[$k]}"
    sleep "$DWELL"
  done
  click_at 60 56
  sleep "$DWELL"
  click_at 60 24
  sleep "$DWELL"
}

start=$(date +%s)
one_round
first=$(rss_kb)
echo "     after round 1: ${first} kB resident"
alive=1
for r in $(seq 2 "$ROUNDS"); do
  one_round
  if ! kill -0 "$APP_PID" 2>/dev/null || ! xdotool getwindowname "$WID" >/dev/null 2>&1; then
    alive=0
    echo "     the program stopped in round $r"
    break
  fi
  [ $((r % 25)) -eq 0 ] && echo "     after round $r: $(rss_kb) kB resident"
done
last=$(rss_kb || echo 0)
elapsed=$(( $(date +%s) - start ))
echo "     after round $ROUNDS: ${last} kB resident ($ROUNDS rounds of 15 lessons in ${elapsed} s)"
check "the program answered through every round" test "$alive" = 1
if [ "$SANITIZED" = 1 ]; then
  # Instrumented allocation keeps freed memory in quarantine: resident size says nothing here.
  echo "skip - resident memory (sanitizer build)"
else
  check "resident memory first and last round within 5 MB" test $(( last > first ? last - first : first - last )) -lt 5120
fi

"$SONAVEL_BUILD/bin/course_wm_close" "$WID"
wait_program
check "the program closed normally" test "$EXIT_CODE" = 0
check "no sanitizer report" bash -c "! grep -E 'ERROR: (LeakSanitizer|AddressSanitizer)|runtime error' '$WORK/stderr'"
if [ "$FAILURES" -ne 0 ]; then
  echo "stderr of the program:"
  head -60 "$WORK/stderr"
fi
exit $(( FAILURES > 0 ))
