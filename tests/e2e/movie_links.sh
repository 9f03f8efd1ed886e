#!/usr/bin/env bash
# A lesson movie's getURL in the real program: web and mail addresses reach the desktop's opener
# (a stand-in xdg-open that writes down what it was given); a file, a script address and a path
# out of the lesson folder are refused, said on stderr, and the program goes on.
source "$SONAVEL_SOURCE/tests/e2e/course_lib.bash"
start_own_sink
trap course_cleanup EXIT
make_program_folder
"$SONAVEL_BUILD/bin/course_fixture" "$PROGRAM/tavo" --links pron.swf

mkdir -p "$WORK/bin"
cat > "$WORK/bin/xdg-open" <<OPENER
#!/bin/sh
echo "\$*" >> "$WORK/opened"
OPENER
chmod +x "$WORK/bin/xdg-open"
: > "$WORK/opened"

# No desktop environment is named, so Qt hands addresses to xdg-open from PATH.
start_program PATH="$WORK/bin:$PATH" XDG_CURRENT_DESKTOP= DESKTOP_SESSION= KDE_FULL_SESSION= GNOME_DESKTOP_SESSION_ID=
for _ in $(seq 50); do [ "$(wc -l < "$WORK/opened")" -ge 2 ] && break; sleep 0.1; done
sleep 0.3
echo "     opened: $(tr '\n' ' ' < "$WORK/opened")"
check "the https address is opened" grep -qx 'https://example.org/lesson?word=cat' "$WORK/opened"
check "the mailto address is opened" grep -qx 'mailto:teacher@example.org' "$WORK/opened"
check "nothing else is opened" test "$(wc -l < "$WORK/opened")" -eq 2
check "the file address is refused on stderr" grep -q 'refused.*file:///etc/passwd' "$WORK/stderr"
check "the script address is refused on stderr" grep -q 'refused.*javascript:' "$WORK/stderr"
click_at "${IM_X[3]}" "${IM_Y[3]}"
sleep 0.5
shot unit3
check "the program still answers" test "$(visible_markers unit3)" = 3

"$SONAVEL_BUILD/bin/course_wm_close" "$WID"
wait_program
check "closes with 0" test "$EXIT_CODE" = 0
[ "$FAILURES" -eq 0 ]
