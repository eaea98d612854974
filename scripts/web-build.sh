#!/bin/sh
# Builds the board for the browser into a folder a static web host can serve as it is:
# Qt for WebAssembly once (scripts/build-qt-wasm.sh), then the program and its page.
#
#   sh scripts/web-build.sh [OUT_DIR] [JOBS]      # default: build/web, the cores
#   extra CMake settings: QUORVEL_WEB_CMAKE_ARGS="-DQUORVEL_CLASS_SERVICE_URL=https://…"
# Needs: sh scripts/install-deps.sh web
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
out=${1:-$repo/build/web}
jobs=${2:-$(nproc)}
prefix=$(sh "$here/build-qt-wasm.sh" | tail -n 1)
. "$(dirname "$prefix")/env.sh"
simdjson=$(sh "$here/wasm-simdjson.sh")
# The page's packages, exactly as the lock file names them.
if [ ! -f "$repo/node_modules/.package-lock.json" ] || [ "$repo/package-lock.json" -nt "$repo/node_modules/.package-lock.json" ]; then
    (cd "$repo" && npm ci --omit=optional --no-audit --no-fund >&2)
fi

# shellcheck disable=SC2086
"$QT_WASM_PREFIX/bin/qt-cmake" -S "$repo" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WEB_BOARD=ON \
    -DQUORVEL_WERROR=ON -DQUORVEL_SIMDJSON_SOURCE="$simdjson" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$QT_WASM_CHAINLOAD_TOOLCHAIN" \
    ${QUORVEL_WEB_CMAKE_ARGS:-} >/dev/null
cmake --build "$out" -j "$jobs"
echo "web-build: $out" >&2
