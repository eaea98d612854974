#!/bin/sh
# Builds the board for the browser, opens it in headless Chromium from a cross-origin isolated
# local server, draws a mouse stroke with the pen through DevTools, and checks the screenshot:
# ink along the stroke after the button came up (the committed stroke), the board elsewhere.
#
#   sh tests/web/check-board.sh [OUT_DIR] [JOBS]    # needs: sh scripts/install-deps.sh web
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${1:-$repo/build/web-board}
sh "$here/build-board.sh" "$out" "${2:-2}"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-web-board.XXXXXX")
server=""
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
python3 "$here/serve.py" "$out" 0 >"$work/address" 2>"$work/serve.log" &
server=$!
tries=0
until [ -s "$work/address" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { cat "$work/serve.log" >&2; echo "check-board: the server did not start" >&2; exit 1; }
    sleep 0.1
done
address=$(head -n 1 "$work/address")

# A zigzag in page pixels (the window is 800 × 600), its corners far apart.
stroke="150,200;250,320;350,200;450,320;550,200;650,320"
python3 "$here/screenshot.py" "--stroke=$stroke" "${address}quorvel_web.html" "$out/screenshot.png" 60
python3 "$here/check-board-pixels.py" "$out/screenshot.png" "$stroke"
echo "screenshot: $out/screenshot.png"
