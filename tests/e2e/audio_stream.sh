#!/usr/bin/env bash
# Movie sound through the real program, heard on the null sink: an MP3 stream over 60 frames (left
# channel) and an event sound started at frame 30 (right channel) in the start lesson. The stream
# is heard for its 60 frames, the event sound starts at its frame's time, and a switch to another
# lesson silences both at once.
source "$SONAVEL_SOURCE/tests/e2e/course_lib.bash"
start_own_sink
# AUDIO_KEEP=<dir> keeps the recordings for a look afterwards.
trap '[ -n "${AUDIO_KEEP:-}" ] && cp -r "$WORK" "$AUDIO_KEEP"; course_cleanup' EXIT
make_program_folder

FPS=12
# The stream: 5 s of 440 Hz in the left channel, made MP3 by lame; the event: 1.5 s of 1 kHz in the right.
timeout 60 sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth 5.0 sine 440 remix 1 0 vol 0.5
timeout 60 lame --quiet -t --cbr -b 128 -m s "$WORK/tone.wav" "$WORK/tone.mp3"
timeout 60 sox -n -r 44100 -c 2 -b 16 -e signed "$WORK/event.raw" synth 1.5 sine 1000 remix 0 1 vol 0.5
timeout 60 "$SONAVEL_BUILD/bin/audio_fixture" "$PROGRAM/tavo/pron.swf" "$WORK/tone.mp3" "$WORK/event.raw"
# A silent cue, so that what is heard after a click is only the movies' sound.
timeout 60 sox -n -r 44100 -c 1 -b 16 "$PROGRAM/click.wav" trim 0 0.05

# One channel of a recording as a WAV file.
channel() { timeout 60 sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" "$WORK/$3.wav" remix "$2"; }
# Seconds from the start of a WAV file to its first and to its last sample above 1 % of full scale.
onset() {
  local total trimmed
  total=$(soxi -D "$1")
  timeout 60 sox "$1" "$WORK/o.wav" silence 1 1s 1%
  trimmed=$(soxi -D "$WORK/o.wav" 2>/dev/null || echo 0)
  awk -v a="$total" -v b="$trimmed" 'BEGIN { printf "%.4f", a - b }'
}
ending() {
  timeout 60 sox "$1" "$WORK/e.wav" reverse silence 1 1s 1% reverse
  soxi -D "$WORK/e.wav" 2>/dev/null || echo 0
}
# The longest silence (below 1 %) between two sounds of a WAV file, in seconds.
longest_gap() {
  timeout 60 sox "$1" -t dat - 2>/dev/null | awk 'NR > 2 { v = $2 < 0 ? -$2 : $2
    if (v >= 0.01) { if (started && run > best) best = run; run = 0; started = 1 } else if (started) run++ }
    END { printf "%.4f", best / 44100 }'
}
diff_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a - b }'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
now() { date +%s.%N; }

# The start lesson plays at once: the whole movie, 84 frames (7 s), recorded.
record_start start
start_program
sleep 7.5
record_stop
channel "$WORK/start.raw" 1 start_left
channel "$WORK/start.raw" 2 start_right
stream_on=$(onset "$WORK/start_left.wav")
stream_off=$(ending "$WORK/start_left.wav")
event_on=$(onset "$WORK/start_right.wav")
stream_len=$(diff_of "$stream_off" "$stream_on")
event_at=$(diff_of "$event_on" "$stream_on")
echo "     stream heard ${stream_len}s (60 frames: 5.0000s), event at ${event_at}s after the stream (frame 30: 2.4167s)"
check "the stream is heard" below 0 "$stream_off"
check "the stream is heard for its 60 frames, within one frame" near "$stream_len" 5.0 "$(awk -v f=$FPS 'BEGIN { print 1 / f }')"
gap=$(longest_gap "$WORK/start_left.wav")
check "the stream is heard without a break (longest silence ${gap}s)" below "$gap" 0.005
check "the event sound starts within 50 ms of frame 30's time" near "$event_at" "$(awk -v f=$FPS 'BEGIN { print 29 / f }')" 0.05

# The lesson again (rb1), then after 3.5 s, while both sounds play, a switch to unit 8: from the
# switch on nothing of the first lesson is heard.
record_start switch
t_open=$(now)
click_at 60 24
sleep 3.5
t_switch=$(now)
click_at "${IM_X[8]}" "${IM_Y[8]}"
sleep 2.5
record_stop
channel "$WORK/switch.raw" 1 switch_left
channel "$WORK/switch.raw" 2 switch_right
heard_on=$(onset "$WORK/switch_left.wav")
left_off=$(ending "$WORK/switch_left.wav")
right_off=$(ending "$WORK/switch_right.wav")
played=$(diff_of "$t_switch" "$t_open")
echo "     switched after ${played}s; stream heard $(diff_of "$left_off" "$heard_on")s, event until $(diff_of "$right_off" "$heard_on")s"
check "the lesson plays again after rb1" below 0 "$left_off"
check "the stream stops at the switch" near "$(diff_of "$left_off" "$heard_on")" "$played" 0.25
check "the event sound stops at the switch" near "$(diff_of "$right_off" "$heard_on")" "$played" 0.25
shot unit8
check "unit 8 is shown after the switch" test "$(pixel unit8 404 221)" = "$(lesson_colour unit8.swf inner)"
check "nothing said on stderr" test ! -s "$WORK/stderr"
[ -s "$WORK/stderr" ] && cat "$WORK/stderr"

[ "$FAILURES" -eq 0 ]
