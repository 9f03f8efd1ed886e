#!/usr/bin/env bash
# cmake --install lays out the program folder, the start link, the desktop entry and the icon.
set -euo pipefail
: "${SONAVEL_BUILD:?}"
root=$(mktemp -d /tmp/sonavel-install.XXXXXX)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$SONAVEL_BUILD" --prefix /opt/sonavel >/dev/null
prefix="$root/opt/sonavel"
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}
check "executable in the program folder" test -x "$prefix/lib/sonavel/sonavel"
check "click.wav beside it" test -s "$prefix/lib/sonavel/click.wav"
check "Dead.wav beside it" test -s "$prefix/lib/sonavel/Dead.wav"
check "lesson folder beside it" test -d "$prefix/lib/sonavel/tavo"
check "bin/sonavel starts the program folder's executable" \
  test "$(readlink -f "$prefix/bin/sonavel")" = "$(readlink -f "$prefix/lib/sonavel/sonavel")"
entry="$prefix/share/applications/sonavel.desktop"
check "desktop entry" test -s "$entry"
check "desktop entry runs the installed program" grep -qx 'Exec=/opt/sonavel/lib/sonavel/sonavel' "$entry"
check "desktop entry names the icon" grep -qx 'Icon=sonavel' "$entry"
if command -v desktop-file-validate >/dev/null; then check "desktop entry valid" desktop-file-validate "$entry"; fi
for side in 16 32 48; do
  icon="$prefix/share/icons/hicolor/${side}x${side}/apps/sonavel.png"
  check "icon ${side}px" test "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${side}x${side}"
done
[ "$failures" -eq 0 ]
