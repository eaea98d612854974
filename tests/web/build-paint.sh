#!/bin/sh
# Builds the tiny Widgets program in paint/ with the Qt for WebAssembly prefix that
# scripts/build-qt-wasm.sh makes (building that first if needed).
#
#   sh tests/web/build-paint.sh [OUT_DIR]      # default OUT_DIR: build/web-paint
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${1:-$repo/build/web-paint}
prefix=$(sh "$repo/scripts/build-qt-wasm.sh" | tail -n 1)
. "$(dirname "$prefix")/env.sh"

"$QT_WASM_PREFIX/bin/qt-cmake" -S "$here/paint" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$QT_WASM_CHAINLOAD_TOOLCHAIN"
cmake --build "$out"
printf 'quorvel wasm probe\n' >"$out/probe.txt"
ls -l "$out/wasm_paint.html" "$out/wasm_paint.js" "$out/wasm_paint.wasm"
