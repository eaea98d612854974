#!/bin/sh
# Builds the board for the browser (src/web, with picture, render and app/board above the
# plain-C++ layers) with the Qt for WebAssembly prefix that scripts/build-qt-wasm.sh makes.
#
#   sh tests/web/build-board.sh [OUT_DIR] [JOBS]     # default OUT_DIR: build/web-board
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${1:-$repo/build/web-board}
jobs=${2:-2}
prefix=$(sh "$repo/scripts/build-qt-wasm.sh" | tail -n 1)
. "$(dirname "$prefix")/env.sh"
simdjson=$(sh "$repo/scripts/wasm-simdjson.sh")

"$QT_WASM_PREFIX/bin/qt-cmake" -S "$repo" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WEB_BOARD=ON \
    -DQUORVEL_WERROR=ON -DQUORVEL_SIMDJSON_SOURCE="$simdjson" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$QT_WASM_CHAINLOAD_TOOLCHAIN" >/dev/null
cmake --build "$out" -j "$jobs"
ls -l "$out/quorvel_web.html" "$out/quorvel_web.js" "$out/quorvel_web.wasm"
