# Shared by the course end-to-end tests (sourced): services, the program in a folder of its own,
# screenshots, and sound recorded from the null sink's monitor.
set -euo pipefail
: "${SONAVEL_BUILD:?}" "${SONAVEL_SOURCE:?}"
source "$SONAVEL_SOURCE/scripts/test-services.sh"

WORK=$(mktemp -d /tmp/sonavel-e2e.XXXXXX)
APP_PID=""
REC_PID=""
FAILURES=0

# A null sink of this test's own, so that sounds of anything else on the same sound server never
# reach the recordings. The program plays to it as its default sink.
start_own_sink() {
  sonavel_start_services
  SINK=sonavel_course_$$
  SINK_MODULE=$(pactl load-module module-null-sink sink_name="$SINK" rate=44100 channels=2)
  export PULSE_SINK=$SINK SONAVEL_TEST_SINK=$SINK
  # An idle null sink plays in 2-second blocks; a low-latency recorder keeps it responsive.
  parec --latency-msec=10 -d "$SINK.monitor" --raw >/dev/null 2>&1 &
  KEEPALIVE_PID=$!
  sleep 0.5
}

course_cleanup() {
  [ -n "$REC_PID" ] && kill "$REC_PID" 2>/dev/null || true
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "${KEEPALIVE_PID:-}" ] && kill "$KEEPALIVE_PID" 2>/dev/null || true
  [ -n "${SINK_MODULE:-}" ] && pactl unload-module "$SINK_MODULE" 2>/dev/null || true
  sonavel_stop_services
  rm -rf "$WORK"
}

check() {  # check "what" command...: runs the command, counts a failure
  local what=$1
  shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; FAILURES=$((FAILURES + 1)); fi
}

# A program folder of its own: the executable, the two sounds, a lesson folder of distinct movies.
make_program_folder() {
  PROGRAM="$WORK/program"
  mkdir -p "$PROGRAM/tavo"
  cp "$SONAVEL_BUILD/program/sonavel" "$SONAVEL_BUILD/program/click.wav" "$SONAVEL_BUILD/program/Dead.wav" "$PROGRAM/"
  "$SONAVEL_BUILD/bin/course_fixture" "$PROGRAM/tavo"
  "$SONAVEL_BUILD/bin/course_fixture" "$PROGRAM/tavo" --list > "$WORK/colours"
}

# The colour a lesson's movie shows at the player's centre ("inner") or near its corner ("background").
lesson_colour() { awk -v f="$1" -v k="$2" '$1 == f { print (k == "background" ? $2 : $3) }' "$WORK/colours"; }

# The player paints the movies once the engine drives it; until then only the structure is checked.
engine_draws() { ! grep -q 'Placeholder until the engine' "$SONAVEL_SOURCE/platform/shockwave_flash.cpp"; }

start_program() {  # start_program [env assignments...]
  env "$@" timeout 120 "$PROGRAM/sonavel" 2> "$WORK/stderr" &
  APP_PID=$!
  WID=$(timeout 20 xdotool search --sync --onlyvisible --name '^Sonavel V6010$' | head -1)
  [ -n "$WID" ] || { echo "the window did not appear"; cat "$WORK/stderr"; exit 1; }
  sleep 0.5
}

# Waits for the program to end; sets EXIT_CODE and EXIT_SECONDS (since the call).
wait_program() {
  local start=$(date +%s.%N)
  local deadline=$(( $(date +%s) + 20 ))
  while kill -0 "$APP_PID" 2>/dev/null && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.02; done
  set +e
  wait "$APP_PID"
  EXIT_CODE=$?
  set -e
  EXIT_SECONDS=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  APP_PID=""
}

shot() { import -window "$WID" "$WORK/$1.png"; }
pixel() { convert "$WORK/$1.png" -depth 8 -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }
# Number of differing pixels between two regions (WxH+X+Y) of screenshots.
region_diff() {
  convert "$WORK/$1.png" -crop "$2" +repage "$WORK/a.png"
  convert "$WORK/$3.png" -crop "$4" +repage "$WORK/b.png"
  compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true
}
# The radio button's indicator area (the first 16 x 17 pixels of rb1 ... rb5).
RB_TOPS=(0 16 48 80 188 252)
rb_region() { echo "16x17+10+${RB_TOPS[$1]}"; }
# A radio button is checked when its indicator differs from rb2's and rb2's equals rb3's, or
# (for rb2/rb3 themselves) when it differs from rb4's.
is_checked() {
  local s=$1 n=$2 other=2
  [ "$n" = 2 ] && other=3
  [ "$(region_diff "$s" "$(rb_region "$n")" "$s" "$(rb_region $other)")" -gt 0 ]
}
is_unchecked() {
  local s=$1 n=$2 other=2
  [ "$n" = 2 ] && other=3
  [ "$(region_diff "$s" "$(rb_region "$n")" "$s" "$(rb_region $other)")" -eq 0 ]
}
# Markers: the triangle's body is black when shown, the panel's yellow when hidden.
MARKER_TOPS=(0 102 123 145 166 210 231 274 294 315 336 357 378 399)
marker_pixel() { pixel "$1" 18 $((MARKER_TOPS[$2] + 8)); }
visible_markers() {
  local s=$1 k out=""
  for k in $(seq 13); do [ "$(marker_pixel "$s" "$k")" = "000000" ] && out="$out $k"; done
  echo "${out# }"
}
# Clicks, then parks the mouse over the bottom bar's empty end, so that no radio button is drawn
# hovered when the indicators are compared.
click_at() {
  xdotool mousemove --window "$WID" "$1" "$2" click "${3:-1}"
  xdotool mousemove --window "$WID" 660 455
}
# The centres of the menu images in window coordinates.
IM_X=(0 75 75 74 74 74 74 74 74 74 74 74 74 74)
IM_Y=(0 110 131 153 174 218 239 281 302 323 344 365 386 407)

record_start() {
  parec --latency-msec=10 -d "${SONAVEL_TEST_SINK:-test_sink}.monitor" --raw --format=s16le --rate=44100 \
    --channels=2 > "$WORK/$1.raw" &
  REC_PID=$!
  sleep 0.3
}
record_stop() {
  sleep 0.3
  kill "$REC_PID" 2>/dev/null || true
  wait "$REC_PID" 2>/dev/null || true
  REC_PID=""
}
# Seconds of sound in a recording or a WAV file: from the first to the last sample above 1 % of
# full scale. The same measure applied to the file and to what was heard compares them.
sound_seconds() {
  local in=$1
  case "$in" in
    *.raw) sox -t raw -r 44100 -e signed -b 16 -c 2 "$in" "$WORK/m.wav" ;;
    *) sox "$in" -r 44100 -c 2 "$WORK/m.wav" ;;
  esac
  sox "$WORK/m.wav" "$WORK/t.wav" silence 1 1 1% reverse silence 1 1 1% reverse 2>/dev/null
  soxi -D "$WORK/t.wav" 2>/dev/null || echo 0
}
# What was heard matches what was played: at most a few milliseconds short at its start (a null
# sink's monitor misses what the sink rewrites to start a new stream at once), never longer.
heard_whole() { awk -v h="$1" -v r="$2" 'BEGIN { exit !(h >= r - 0.015 && h <= r + 0.01) }'; }
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !((a - b) <= d && (b - a) <= d) }'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
