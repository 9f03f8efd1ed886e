#!/usr/bin/env bash
# Movies built by the SWF writer that draw each fill style, line style, mask, morph ratio, blend
# mode, layer mode and filter, played by swfrun for one frame; the PNG is checked at known
# pixels (render_fixture writes the movies and the expected colours).
set -u
build="${SONAVEL_BUILD:?SONAVEL_BUILD not set}"
swfrun="$build/bin/swfrun"
fixture="$build/bin/render_fixture"
[ -x "$swfrun" ] || { echo "no swfrun at $swfrun"; exit 1; }
[ -x "$fixture" ] || { echo "no render_fixture at $fixture"; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is needed"; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$fixture" "$out" || { echo "render_fixture failed"; exit 1; }
failed=0
checked=0
for movie in $(cut -d' ' -f1 "$out/expect.txt" | sort -u); do
  if ! timeout 60 "$swfrun" "$out/$movie.swf" --frames 1 --png "$out/$movie.png" >/dev/null 2>&1; then
    echo "FAIL $movie: swfrun did not write a picture"
    failed=$((failed + 1))
  fi
done
while read -r movie x y want tol what; do
  [ -f "$out/$movie.png" ] || continue
  checked=$((checked + 1))
  got=$(convert "$out/$movie.png" -alpha off -format "%[hex:p{$x,$y}]" info: 2>/dev/null | cut -c1-6)
  ok=1
  for i in 0 2 4; do
    a=$((16#${want:$i:2})); b=$((16#${got:$i:2})); d=$((a - b)); d=${d#-}
    [ "$d" -gt "$tol" ] && ok=0
  done
  if [ "$ok" = 0 ]; then
    echo "FAIL $movie ($x,$y) $what: want $want, got $got"
    failed=$((failed + 1))
  fi
done < "$out/expect.txt"
echo "$((checked - failed)) of $checked pixels as expected"
[ "$failed" -eq 0 ]
