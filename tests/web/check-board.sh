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

. "$here/local-server.sh"
serve_folder "$out" check-board

# A zigzag in page pixels (the window is 800 × 600), its corners far apart.
stroke="150,200;250,320;350,200;450,320;550,200;650,320"
python3 "$here/screenshot.py" "--stroke=$stroke" "${address}quorvel_web.html" "$out/screenshot.png" 60
python3 "$here/check-board-pixels.py" "$out/screenshot.png" "$stroke"
echo "screenshot: $out/screenshot.png"
