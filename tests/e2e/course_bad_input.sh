#!/usr/bin/env bash
# The real program with what is missing: click.wav, a lesson file, Dead.wav, the sound server,
# every font for Chinese. It keeps running, says so once, and closes with 0.
source "$SONAVEL_SOURCE/tests/e2e/course_lib.bash"
start_own_sink
trap course_cleanup EXIT
make_program_folder
rm "$PROGRAM/click.wav" "$PROGRAM/Dead.wav" "$PROGRAM/tavo/unit9.swf"

start_program
# No click.wav: the short alert is heard instead, then the switch happens.
record_start alert
click_at "${IM_X[8]}" "${IM_Y[8]}"
sleep 0.5
record_stop
shot unit8
heard=$(sound_seconds "$WORK/alert.raw")
echo "     alert heard ${heard}s"
check "the alert is heard for a missing click.wav" near "$heard" 0.2 0.03
check "the switch still happens" test "$(visible_markers unit8)" = 8
check "rb5 checked" is_checked unit8 5

# A missing lesson file: the player shows its message in its area; the program goes on.
click_at "${IM_X[9]}" "${IM_Y[9]}"
sleep 0.8
shot unit9
dark=$(convert "$WORK/unit9.png" -crop 535x443+137+0 +repage -threshold 50% -negate -format '%[fx:mean*w*h]' info:)
check "the player area shows a message" at_least "$dark" 20
check "the marker moved to unit 9" test "$(visible_markers unit9)" = 9
click_at "${IM_X[10]}" "${IM_Y[10]}"
sleep 0.8
shot unit10
check "the program still answers" test "$(visible_markers unit10)" = 10

# No Dead.wav: the window still closes, after the alert.
"$SONAVEL_BUILD/bin/course_wm_close" "$WID"
wait_program
check "closes with 0 without Dead.wav" test "$EXIT_CODE" = 0
check "nothing said on stderr with a sound server" test ! -s "$WORK/stderr"

# No sound server: silent, one line on stderr, closes at once.
make_program_folder
start_program PULSE_SERVER=unix:/nonexistent/sonavel-none
click_at "${IM_X[8]}" "${IM_Y[8]}"
sleep 0.3
click_at "${IM_X[2]}" "${IM_Y[2]}"
sleep 0.5
shot silent
check "switches without a sound server" test "$(visible_markers silent)" = 2
"$SONAVEL_BUILD/bin/course_wm_close" "$WID"
wait_program
check "closes with 0 without a sound server" test "$EXIT_CODE" = 0
check "closes at once without a sound server" near "$EXIT_SECONDS" 0 0.5
check "said once on stderr" test "$(grep -c 'no sound server' "$WORK/stderr")" = 1
cat "$WORK/stderr"

# No font for Chinese text: the program runs and says so once.
cat > "$WORK/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$WORK/fc-cache</cachedir></fontconfig>
CONF
start_program FONTCONFIG_FILE="$WORK/fonts.conf"
shot nofonts
check "menu drawn without Chinese fonts" test "$(pixel nofonts 3 3)" = FFFF00
"$SONAVEL_BUILD/bin/course_wm_close" "$WID"
wait_program
check "closes with 0 without Chinese fonts" test "$EXIT_CODE" = 0
check "fonts said once on stderr" test "$(grep -c 'no font for Chinese' "$WORK/stderr")" = 1
cat "$WORK/stderr"

[ "$FAILURES" -eq 0 ]
