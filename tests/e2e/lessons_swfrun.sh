#!/bin/bash
# Plays each of the fifteen sample lessons headless with swfrun for its first frames: every movie
# loads and runs without a parse error, a stopped script or an unimplemented built-in, the stage
# comes out at 535 x 443, the title band carries the lesson's own colour and its white caption is
# drawn, so no two lessons look alike; once a unit's title page has stopped, its symbol buttons
# are drawn (white cards).
set -u
BUILD=${SONAVEL_BUILD:-$(cd "$(dirname "$0")/../.." && pwd)/build}
SWFRUN=$BUILD/bin/swfrun
LESSONS=$BUILD/program/tavo
FRAMES=${LESSON_FRAMES:-12}

if [ ! -x "$SWFRUN" ]; then
  echo "SKIP: $SWFRUN is not built yet; nothing to play the lessons with"
  exit 0
fi
if ! command -v convert >/dev/null; then
  echo "SKIP: ImageMagick's convert is needed to read the pictures"
  exit 0
fi

# File name and the colour of its band (as lesson_builder draws it).
LESSON_COLORS="pron.swf C0392B
stress.swf 8E44AD
unit1.swf E67E22
unit2.swf D4AC0D
unit3.swf 27AE60
unit4.swf 16A085
unit5.swf 2980B9
unit6.swf 3949AB
unit7.swf 7D3C98
unit8.swf AD1457
unit9.swf 6D4C41
unit10.swf 00838F
unit11.swf 558B2F
unit12.swf EF6C00
unit13.swf 5D6D7E"

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
failures=0
seen=""
captions=""

pixel() { convert "$1" -depth 8 -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6; }
# Largest difference of the three channels between two RRGGBB colours.
distance() {
  local a=${1:-000000} b=${2:-000000} d=0 i x y
  for i in 0 2 4; do
    x=$((16#${a:$i:2})); y=$((16#${b:$i:2}))
    x=$((x > y ? x - y : y - x)); d=$((x > d ? x : d))
  done
  echo $d
}

while read -r name color; do
  movie=$LESSONS/$name
  if [ ! -f "$movie" ]; then
    echo "FAIL $name: not built ($movie)"; failures=$((failures + 1)); continue
  fi
  png=$OUT/${name%.swf}.png trace=$OUT/${name%.swf}.txt err=$OUT/${name%.swf}.err
  timeout 60 "$SWFRUN" "$movie" --frames "$FRAMES" --png "$png" --trace "$trace" >"$OUT/out.txt" 2>"$err"
  rc=$?
  why=""
  if [ $rc -ne 0 ]; then why="swfrun exited with $rc: $(head -c 300 "$err")"
  elif grep -Eiq 'parse|corrupt|unimplemented|not implemented|unsupported|script (stopped|aborted|timed out)' "$err" "$trace"; then
    why="$(grep -Eih 'parse|corrupt|unimplemented|not implemented|unsupported|script (stopped|aborted|timed out)' "$err" "$trace" | head -3)"
  elif [ ! -s "$png" ]; then why="no picture written"
  else
    size=$(identify -format '%wx%h' "$png" 2>/dev/null)
    band=$(pixel "$png" 520 12)
    paper=$(pixel "$png" 6 436)
    if [ "$size" != "535x443" ]; then why="picture is $size, not 535x443"
    elif [ "$(distance "$band" "$color")" -gt 24 ]; then why="band at (520,12) is #$band, expected about #$color"
    elif [ "$(distance "$paper" FDF6E3)" -gt 24 ]; then why="page at (6,436) is #$paper, expected about #FDF6E3"
    elif echo "$seen" | grep -q " $band"; then why="band colour #$band already seen in another lesson"
    fi
    seen="$seen $band"
    # The caption: white glyphs on the band; their shape alone tells the lessons apart.
    read -r white mask < <(convert "$png" -crop 360x44+16+10 +repage -colorspace gray -threshold 90% \
      -format "%[fx:round(mean*w*h)] %#" info: 2>/dev/null)
    if [ -z "$why" ] && [ "${white:-0}" -lt 200 ]; then why="no caption drawn on the band (${white:-0} white pixels)"
    elif [ -z "$why" ] && echo "$captions" | grep -q " $mask"; then why="caption looks like another lesson's"
    fi
    captions="$captions $mask"
  fi
  # A unit's title page stops after its speech; its symbols sit on white cards spread evenly at y 240.
  if [ -z "$why" ] && [ "${name#unit}" != "$name" ]; then
    late=$OUT/${name%.swf}-late.png
    timeout 60 "$SWFRUN" "$movie" --frames 120 --png "$late" >/dev/null 2>&1
    count=4
    case $name in unit2.swf | unit4.swf | unit13.swf) count=3 ;; unit12.swf) count=2 ;; esac
    for i in $(seq "$count"); do
      x=$((535 * i / (count + 1)))
      # white card above the glyphs: a few white pixels in the column above the row's centre
      white=$(convert "$late" -crop "1x30+$x+205" +repage -colorspace gray -threshold 97% \
        -format "%[fx:round(mean*h)]" info: 2>/dev/null)
      if [ "${white:-0}" -lt 3 ]; then why="symbol button $i not drawn (no white card at x $x)"; break; fi
    done
  fi
  if [ -n "$why" ]; then
    echo "FAIL $name: $why"; failures=$((failures + 1))
  else
    echo "PASS $name (band #$band)"
  fi
done <<<"$LESSON_COLORS"

echo "$((15 - failures)) passed, $failures failed"
[ $failures -eq 0 ]
