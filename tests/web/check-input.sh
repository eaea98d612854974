#!/bin/sh
# Builds the board for the browser and draws on it through DevTools with a pen (pointerType
# "pen", with force: a Qt tablet event) and then with two fingers at once (each its own touch
# point), checking the screenshot after each: every stroke inked, the board elsewhere untouched.
#
#   sh tests/web/check-input.sh [OUT_DIR] [JOBS]    # needs: sh scripts/install-deps.sh web
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${1:-$repo/build/web-board}
sh "$here/build-board.sh" "$out" "${2:-2}"

. "$here/local-server.sh"
serve_folder "$out" check-input

# Page pixels of the 800 × 600 window; the finger strokes lie in bands of their own, the second
# finger's twice as long as the first's.
pen="150,110;250,190;350,110;450,190;550,110"
finger1="150,300;250,370;350,300"
finger2="150,450;250,520;350,450;450,520;550,450"
python3 "$here/input-strokes.py" "${address}quorvel_web.html" "$out" "$pen" "$finger1" "$finger2"
echo "pen: $out/pen.png"
python3 "$here/check-board-pixels.py" "$out/pen.png" "$pen"
echo "two fingers: $out/touch.png"
python3 "$here/check-board-pixels.py" "$out/touch.png" "$pen" "$finger1" "$finger2"
