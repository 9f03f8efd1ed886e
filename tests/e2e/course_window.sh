#!/usr/bin/env bash
# The real program under X with real clicks and real sound: start, a lesson switch, a right press
# over the player, closing.
source "$SONAVEL_SOURCE/tests/e2e/course_lib.bash"
start_own_sink
trap course_cleanup EXIT
make_program_folder

# Start: rb1 checked, the start lesson drawn, no marker, nothing heard.
record_start start
# The desktop's URL opener falls back to $BROWSER; this one only notes what it was asked to open.
printf '#!/bin/sh\necho "$@" >> "%s"\n' "$WORK/opened" > "$WORK/browser"
chmod +x "$WORK/browser"
start_program BROWSER="$WORK/browser"
sleep 0.5
record_stop
shot start
geometry=$(xdotool getwindowgeometry "$WID")
check "client area 672 x 466" grep -q 'Geometry: 672x466' <<<"$geometry"
screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
check "centred on the screen" grep -q "Position: $(( (${screen%x*} - 672) / 2 )),$(( (${screen#*x} - 466) / 2 ))" <<<"$geometry"
hints=$(xprop -id "$WID" WM_NORMAL_HINTS)
check "fixed size" bash -c "grep -q 'minimum size: 672 by 466' <<<'$hints' && grep -q 'maximum size: 672 by 466' <<<'$hints'"
# Motif hints: functions (second field) and decorations (third) offer minimise but no maximise.
motif=$(xprop -id "$WID" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
read -r _ functions decorations _ <<<"$motif"
check "minimise offered, maximise not" test $(( functions & 0x18 )) -eq $(( 0x08 )) -a $(( decorations & 0x60 )) -eq $(( 0x20 ))
check "caption" test "$(xdotool getwindowname "$WID")" = "Sonavel V6010"
check "rb1 checked at start" is_checked start 1
check "rb5 unchecked at start" is_unchecked start 5
check "no marker at start" test -z "$(visible_markers start)"
check "nothing heard at start" near "$(sound_seconds "$WORK/start.raw")" 0 0.001
check "menu panel yellow" test "$(pixel start 3 3)" = FFFF00
check "bottom bar yellow" test "$(pixel start 660 460)" = FFFF00
if engine_draws; then
  check "start lesson drawn" test "$(pixel start 404 221)" = "$(lesson_colour pron.swf inner)"
  check "start lesson background" test "$(pixel start 150 15)" = "$(lesson_colour pron.swf background)"
else
  echo "skip - player colours (the player does not draw movies yet)"
fi

# A click on im8: the whole click first, then unit 8 with rb5 checked and i8 shown.
click_ref=$(sound_seconds "$PROGRAM/click.wav")
record_start click
click_at "${IM_X[8]}" "${IM_Y[8]}"
sleep 0.5
record_stop
shot unit8
heard=$(sound_seconds "$WORK/click.raw")
echo "     click.wav ${click_ref}s, heard ${heard}s"
check "the whole click heard" heard_whole "$heard" "$click_ref"
check "rb5 checked after im8" is_checked unit8 5
check "rb1 unchecked after im8" is_unchecked unit8 1
check "only i8 shown" test "$(visible_markers unit8)" = 8
if engine_draws; then
  check "unit 8 drawn" test "$(pixel unit8 404 221)" = "$(lesson_colour unit8.swf inner)"
fi

# A right press over the player: no menu appears, nothing changes, the program still answers.
viewable() {
  xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r w; do
    if xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable'; then echo "$w"; fi
  done | wc -l
}
before=$(viewable)
xdotool mousemove --window "$WID" 400 200 mousedown 3
sleep 0.3
during=$(viewable)
xdotool mouseup 3
sleep 0.3
shot right_up
check "no menu window during the right press" test "$during" = "$before"
xdotool mousemove --window "$WID" 300 300 click --repeat 2 --delay 80 3
sleep 0.3
check "no menu window after a right double-click" test "$(viewable)" = "$before"
check "right press changed nothing" test "$(region_diff unit8 672x466+0+0 right_up 672x466+0+0)" -eq 0
# A right click on rb2: the press is taken, the release opens the stress lesson, the check stays.
click_at 60 56 3
sleep 0.5
shot stress_right
check "rb5 keeps the check after a right click on rb2" is_checked stress_right 5
check "no marker after a right click on rb2" test -z "$(visible_markers stress_right)"
if engine_draws; then
  check "the right release on rb2 opened it" test "$(pixel stress_right 404 221)" = "$(lesson_colour stress.swf inner)"
fi
click_at 60 56  # rb2
sleep 0.5
shot stress
check "rb2 opens after the right press" is_checked stress 2
check "no marker for a rule lesson" test -z "$(visible_markers stress)"

# Moving the check with the keyboard opens nothing: no sound, no marker, the same movie.
record_start keys
xdotool key --delay 150 Down Down space
sleep 0.5
record_stop
shot keys
check "the keys moved the check" is_unchecked keys 2
check "nothing heard for the keys" near "$(sound_seconds "$WORK/keys.raw")" 0 0.001
check "no marker after the keys" test -z "$(visible_markers keys)"
check "the player unchanged by the keys" test "$(region_diff stress 535x443+137+0 keys 535x443+137+0)" -eq 0

# A long cue sound shows the order: while it plays the old lesson stays, then the new one opens.
sox -n -r 44100 -c 1 -b 16 "$PROGRAM/click.wav" synth 1.0 sine 440 vol 0.3
record_start long
click_at "${IM_X[9]}" "${IM_Y[9]}"
sleep 0.4
shot during_cue
sleep 1.2
record_stop
shot after_cue
heard=$(sound_seconds "$WORK/long.raw")
echo "     1 s cue heard ${heard}s"
check "the long cue heard whole" heard_whole "$heard" 1.0
check "while the cue plays no marker has moved" test -z "$(visible_markers during_cue)"
check "after the cue i9 is shown" test "$(visible_markers after_cue)" = 9
if engine_draws; then
  check "while the cue plays the old lesson stays" test "$(pixel during_cue 404 221)" = "$(lesson_colour stress.swf inner)"
  check "after the cue unit 9 is drawn" test "$(pixel after_cue 404 221)" = "$(lesson_colour unit9.swf inner)"
fi

# Hover styles: 关于 turns blue under the mouse and red again when it leaves; the link underlines.
count_colour() {  # count_colour shot region colour: pixels of exactly that colour in the region
  convert "$WORK/$1.png" -crop "$2" +repage -fill black +opaque "#$3" -fill white -opaque "#$3" \
    -format '%[fx:mean*w*h]' info:
}
xdotool mousemove --window "$WID" 100 434 mousemove --window "$WID" 104 434
sleep 0.3
shot hover2
xdotool mousemove --window "$WID" 660 455
sleep 0.3
shot left2
check "关于 blue under the mouse" at_least "$(count_colour hover2 32x16+90+426 0000FF)" 10
check "关于 red again when left" at_least "$(count_colour left2 32x16+90+426 FF0000)" 10
check "关于 not blue when left" test "$(count_colour left2 32x16+90+426 0000FF)" = 0
xdotool mousemove --window "$WID" 290 455
sleep 0.3
shot hover3
xdotool mousemove --window "$WID" 660 455
sleep 0.3
shot left3
blue_on=$(count_colour hover3 267x15+158+448 0000FF)
blue_off=$(count_colour left3 267x15+158+448 0000FF)
echo "     link blue pixels: ${blue_off} at rest, ${blue_on} under the mouse"
check "the link is underlined under the mouse" at_least "$blue_on" $(( blue_off + 100 ))

# The About box: modal over the window, caption 关于软件; Return dismisses it.
click_at 106 434
BOX=$(timeout 10 xdotool search --sync --onlyvisible --name '^关于软件$' | head -1 || true)
check "the About box appears" test -n "$BOX"
if [ -n "$BOX" ]; then
  check "the About box belongs to the window" bash -c "xprop -id $BOX WM_TRANSIENT_FOR | grep -qi '$(printf '0x%x' "$WID")'"
  import -window "$BOX" "$WORK/about.png"
  check "the About box shows text" at_least "$(convert "$WORK/about.png" -threshold 50% -negate -format '%[fx:mean*w*h]' info:)" 200
  xdotool windowfocus --sync "$BOX" key Return || true
  sleep 0.5
  check "Return dismisses the About box" test -z "$(xdotool search --onlyvisible --name '^关于软件$' || true)"
fi

# The product link opens its page through the desktop's URL opener.
click_at 290 455
sleep 1
check "the product link opened its page" grep -q '^https://verbalto.example.com/download.html$' "$WORK/opened"

# Closing: Dead.wav to its end, then the process ends with 0.
dead_ref=$(sound_seconds "$PROGRAM/Dead.wav")
record_start close
"$SONAVEL_BUILD/bin/course_wm_close" "$WID"
wait_program
record_stop
heard=$(sound_seconds "$WORK/close.raw")
echo "     Dead.wav ${dead_ref}s, heard ${heard}s, exit after ${EXIT_SECONDS}s"
check "exit code 0" test "$EXIT_CODE" = 0
check "the whole closing sound heard" heard_whole "$heard" "$dead_ref"
check "the window stayed until the sound ended" at_least "$EXIT_SECONDS" "$dead_ref"
check "nothing said on stderr" test ! -s "$WORK/stderr"
[ -s "$WORK/stderr" ] && cat "$WORK/stderr"

[ "$FAILURES" -eq 0 ]
