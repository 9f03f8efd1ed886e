#!/usr/bin/env bash
# A sound server that stops answering while a stream plays (SIGSTOP) must not freeze the movie:
# its timeline goes on by the clock, and the program still answers when the server comes back.
source "$SONAVEL_SOURCE/tests/e2e/course_lib.bash"
sonavel_start_services
OWN_PID=""
OWN_KEEPALIVE=""
stalled_cleanup() {
  [ -n "$OWN_PID" ] && kill -CONT "$OWN_PID" 2>/dev/null || true
  [ -n "$OWN_KEEPALIVE" ] && kill "$OWN_KEEPALIVE" 2>/dev/null || true
  [ -n "$OWN_PID" ] && kill "$OWN_PID" 2>/dev/null || true
  [ -n "${OWN_TIMEOUT:-}" ] && kill "$OWN_TIMEOUT" 2>/dev/null || true
  course_cleanup
}
trap stalled_cleanup EXIT
make_program_folder

timeout 60 sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 5.0 sine 440 remix 1 0 vol 0.5
timeout 60 lame --quiet -t --cbr -b 128 -m s "$WORK/tone.wav" "$WORK/tone.mp3"
timeout 60 sox -n -r 44100 -c 2 -b 16 -e signed "$WORK/event.raw" synth 1.5 sine 1000 remix 0 1 vol 0.5
timeout 60 "$SONAVEL_BUILD/bin/audio_fixture" "$PROGRAM/tavo/pron.swf" "$WORK/tone.mp3" "$WORK/event.raw"

# A sound server of this test's own, so that stopping it disturbs nothing else.
OWN="$WORK/own"
mkdir -p -m 700 "$OWN"
XDG_RUNTIME_DIR="$OWN" PULSE_SERVER="" timeout 120 pulseaudio --daemonize=no -n --exit-idle-time=-1 \
  --use-pid-file=no --disallow-exit --log-target=file:"$OWN/pulse.log" \
  --load="module-native-protocol-unix socket=$OWN/native" \
  --load="module-null-sink sink_name=own_sink rate=44100 channels=2" >/dev/null 2>&1 &
OWN_TIMEOUT=$!
export PULSE_SERVER="unix:$OWN/native"
for _ in $(seq 50); do timeout 5 pactl info >/dev/null 2>&1 && break; sleep 0.1; done
OWN_PID=$(pgrep -P "$OWN_TIMEOUT" pulseaudio | head -1)  # the server itself, under its timeout
[ -n "$OWN_PID" ] || { echo "the test's sound server did not start"; exit 1; }
timeout 120 parec --latency-msec=10 -d own_sink.monitor --raw >/dev/null 2>&1 &
OWN_KEEPALIVE=$!
sleep 0.5

# The rectangle's left edge along one row of the player, in window pixels.
edge() {
  convert "$WORK/$1.png" -crop 672x1+0+300 +repage -depth 8 txt:- > "$WORK/row.txt"
  awk 'index($0, "#D7B787") && !found { split($1, p, ","); print p[1]; found = 1 }' "$WORK/row.txt"
}

start_program PULSE_SERVER="$PULSE_SERVER" PULSE_SINK=own_sink
sleep 1
shot before
kill -STOP "$OWN_PID"
sleep 2
shot during
kill -CONT "$OWN_PID"
sleep 0.5
a=$(edge before)
b=$(edge during)
echo "     the rectangle moved from x=$a to x=$b while the server was stopped for 2 s"
check "the rectangle is seen" test -n "$a" -a -n "$b"
check "the movie went on by the clock (at least 12 of 24 frames)" at_least "$(( (${b:-0} - ${a:-0}) / 2 ))" 12
check "the program still runs" kill -0 "$APP_PID"
check "nothing said on stderr" test ! -s "$WORK/stderr"
[ -s "$WORK/stderr" ] && cat "$WORK/stderr"

[ "$FAILURES" -eq 0 ]
