#!/bin/sh
# Builds the small Widgets program with the Qt for WebAssembly prefix, opens it in headless
# Chromium from a cross-origin isolated local server, and checks the screenshot's pixels: the
# frame and background Qt painted, and the green square that means Qt Network fetched probe.txt.
#
#   sh tests/web/check-paint.sh [OUT_DIR]      # needs: sh scripts/install-deps.sh web
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${1:-$repo/build/web-paint}
sh "$here/build-paint.sh" "$out"

. "$here/local-server.sh"
serve_folder "$out" check-paint

python3 "$here/screenshot.py" "${address}wasm_paint.html" "$out/screenshot.png" 60 "probe "

# Colour of one pixel as rrggbb.
pixel() { convert "$out/screenshot.png" -format "%[hex:p{$1,$2}]" info: | cut -c1-6 | tr 'A-F' 'a-f'; }
size=$(convert "$out/screenshot.png" -format '%w %h' info:)
w=${size% *}
h=${size#* }
failed=0
check() {
    got=$(pixel "$2" "$3")
    if [ "$got" = "$4" ]; then
        echo "ok: $1 ($2,$3) is $4"
    else
        echo "FAIL: $1 ($2,$3) is $got, not $4"
        failed=$((failed + 1))
    fi
}
check background 40 $((h / 4)) 1b264f
check frame 20 $((h / 2)) ff8c00
check "probe square" $((w / 2)) $((h / 2)) 2ecc40
echo "screenshot: $out/screenshot.png"
[ "$failed" = 0 ]
