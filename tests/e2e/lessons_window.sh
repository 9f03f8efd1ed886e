#!/usr/bin/env bash
# The real program on the fifteen sample lessons the build makes, under X with real clicks and real
# sound: each menu control opens its lesson (the lesson's band colour on screen, its first words
# heard after the click), and a click on a symbol button of a title page plays that symbol.
source "$SONAVEL_SOURCE/tests/e2e/course_lib.bash"

if ! engine_draws; then
  echo "SKIP: the player does not draw movies yet"
  exit 0
fi
for f in pron stress unit{1..13}; do
  [ -f "$SONAVEL_BUILD/program/tavo/$f.swf" ] || { echo "FAIL: $f.swf was not built"; exit 1; }
done

# A sound server of this test's own, so that no other test's server coming or going between the
# click and the recording changes what is heard.
unset PULSE_SERVER
export XDG_RUNTIME_DIR=$(mktemp -d /tmp/sonavel-lessons-runtime.XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
sonavel_start_services
trap 'course_cleanup; rm -rf "$XDG_RUNTIME_DIR"' EXIT
PROGRAM="$WORK/program"
mkdir -p "$PROGRAM/tavo"
cp "$SONAVEL_BUILD/program/sonavel" "$SONAVEL_BUILD/program/click.wav" "$SONAVEL_BUILD/program/Dead.wav" "$PROGRAM/"
cp "$SONAVEL_BUILD"/program/tavo/*.swf "$PROGRAM/tavo/"

PLAYER_X=137  # the player's left edge in the window; the stage is shown 1:1
# Largest channel difference between two RRGGBB colours.
distance() {
  local a=${1:-000000} b=${2:-000000} d=0 i x y
  for i in 0 2 4; do
    x=$((16#${a:$i:2})); y=$((16#${b:$i:2}))
    x=$((x > y ? x - y : y - x)); d=$((x > d ? x : d))
  done
  echo $d
}
band_is() { [ "$(distance "$(pixel "$1" $((PLAYER_X + 520)) 12)" "$2")" -le 24 ]; }

start_program
sleep 1
click_ref=$(sound_seconds "$PROGRAM/click.wav")

# control x y file band-colour
CONTROLS="im1 ${IM_X[1]} ${IM_Y[1]} unit1 E67E22
im2 ${IM_X[2]} ${IM_Y[2]} unit2 D4AC0D
im3 ${IM_X[3]} ${IM_Y[3]} unit3 27AE60
im4 ${IM_X[4]} ${IM_Y[4]} unit4 16A085
im5 ${IM_X[5]} ${IM_Y[5]} unit5 2980B9
im6 ${IM_X[6]} ${IM_Y[6]} unit6 3949AB
im7 ${IM_X[7]} ${IM_Y[7]} unit7 7D3C98
im8 ${IM_X[8]} ${IM_Y[8]} unit8 AD1457
im9 ${IM_X[9]} ${IM_Y[9]} unit9 6D4C41
im10 ${IM_X[10]} ${IM_Y[10]} unit10 00838F
im11 ${IM_X[11]} ${IM_Y[11]} unit11 558B2F
im12 ${IM_X[12]} ${IM_Y[12]} unit12 EF6C00
im13 ${IM_X[13]} ${IM_Y[13]} unit13 5D6D7E
rb2 60 56 stress 8E44AD
rb1 60 24 pron C0392B"

while read -r control x y lesson colour; do
  record_start "$lesson"
  click_at "$x" "$y"
  sleep 2.5
  record_stop
  shot "$lesson"
  heard=$(sound_seconds "$WORK/$lesson.raw")
  echo "     $control: heard ${heard}s (click.wav ${click_ref}s)"
  check "$control opens $lesson.swf (its band colour)" band_is "$lesson" "$colour"
  check "$control: the lesson's first words heard after the click" at_least "$heard" "$(echo "$click_ref + 0.5" | bc)"
done <<<"$CONTROLS"

# Unit 8's title page: once its own speech is over, a click on the first symbol ([k]) speaks it.
click_at "${IM_X[8]}" "${IM_Y[8]}"
sleep 8
record_start quiet
sleep 0.5
record_stop
record_start symbol
click_at $((PLAYER_X + 535 / 5)) 240
sleep 1.5
record_stop
quiet=$(sound_seconds "$WORK/quiet.raw")
symbol=$(sound_seconds "$WORK/symbol.raw")
echo "     before the click ${quiet}s, after it ${symbol}s"
check "the title page is quiet once it has spoken" near "$quiet" 0 0.05
if grep -Eq '(DefineButton2 \(tag 34\)|DefineButtonSound \(tag 17\)) is not supported' "$WORK/stderr"; then
  echo "skip - the [k] button (the engine does not run buttons yet)"
else
  check "a click on the [k] button speaks it" at_least "$symbol" 0.2
fi

# "下一页" goes to the page of [k] (its disc, the band's colour lightened), "上一页" back to the title.
click_at $((PLAYER_X + 535 - 70)) 415
sleep 1.5
shot next_page
click_at $((PLAYER_X + 70)) 415
sleep 1.5
shot previous_page
xdotool mousemove --window "$WID" 5 460
check "下一页 opens the symbol's page" test "$(distance "$(pixel next_page $((PLAYER_X + 70)) 180)" DA95B3)" -le 24
check "上一页 goes back to the title page" test "$(distance "$(pixel previous_page $((PLAYER_X + 70)) 180)" FDF6E3)" -le 24

[ "$FAILURES" -eq 0 ]
