#!/usr/bin/env bash
# A sound server that appears after the program started: the start lesson plays silently (one line
# on stderr says so), and the next lesson opened once the server runs is heard through it.
source "$SONAVEL_SOURCE/tests/e2e/course_lib.bash"
sonavel_start_services
LATE_PID=""
LATE_KEEPALIVE=""
late_cleanup() {
  [ -n "$LATE_KEEPALIVE" ] && kill "$LATE_KEEPALIVE" 2>/dev/null || true
  [ -n "$LATE_PID" ] && kill "$LATE_PID" 2>/dev/null || true
  course_cleanup
}
trap late_cleanup EXIT
make_program_folder

timeout 60 sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 5.0 sine 440 remix 1 0 vol 0.5
timeout 60 lame --quiet -t --cbr -b 128 -m s "$WORK/tone.wav" "$WORK/tone.mp3"
timeout 60 sox -n -r 44100 -c 2 -b 16 -e signed "$WORK/event.raw" synth 1.5 sine 1000 remix 0 1 vol 0.5
timeout 60 "$SONAVEL_BUILD/bin/audio_fixture" "$PROGRAM/tavo/pron.swf" "$WORK/tone.mp3" "$WORK/event.raw"
timeout 60 sox -n -r 44100 -c 1 -b 16 "$PROGRAM/click.wav" trim 0 0.05

# The server's socket does not exist yet when the program starts.
LATE="$WORK/late"
mkdir -p -m 700 "$LATE"
start_program PULSE_SERVER="unix:$LATE/native" PULSE_SINK=late_sink
sleep 1.5
check "the program runs without a sound server" kill -0 "$APP_PID"
check "it says once that movies play silently" test "$(grep -c 'no sound server' "$WORK/stderr")" = 1

XDG_RUNTIME_DIR="$LATE" PULSE_SERVER="" timeout 120 pulseaudio --daemonize=no -n --exit-idle-time=-1 \
  --use-pid-file=no --disallow-exit --log-target=file:"$LATE/pulse.log" \
  --load="module-native-protocol-unix socket=$LATE/native" \
  --load="module-null-sink sink_name=late_sink rate=44100 channels=2" >/dev/null 2>&1 &
LATE_PID=$!
export PULSE_SERVER="unix:$LATE/native" SONAVEL_TEST_SINK=late_sink
for _ in $(seq 50); do timeout 5 pactl info >/dev/null 2>&1 && break; sleep 0.1; done
late_up() { timeout 5 pactl info >/dev/null 2>&1; }
check "the late sound server is up" late_up
timeout 120 parec --latency-msec=10 -d late_sink.monitor --raw >/dev/null 2>&1 &
LATE_KEEPALIVE=$!
sleep 0.5

# The same lesson again (rb1): a new movie, so the server is looked for again, and found.
record_start later
click_at 60 24
sleep 3
record_stop
timeout 60 sox -t raw -r 44100 -e signed -b 16 -c 2 "$WORK/later.raw" "$WORK/later_left.wav" remix 1
heard=$(sound_seconds "$WORK/later_left.wav")
echo "     stream heard for ${heard}s of the 3 s recorded after the switch"
check "the next lesson is heard through the late server" at_least "$heard" 2.0
check "nothing else said on stderr" test "$(grep -vc 'no sound server' "$WORK/stderr")" = 0

[ "$FAILURES" -eq 0 ]
