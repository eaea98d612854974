#!/bin/sh
# Builds the plain-C++ layers and their tests for WebAssembly with Debian's emscripten and runs the
# tests under Node. Usage: scripts/wasm-core-test.sh [build jobs]
set -eu
cd "$(dirname "$0")/.."
jobs=${1:-2}
# Debian's emcc needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs

simdjson=$(sh scripts/wasm-simdjson.sh)

cmake --preset wasm-core -DQUORVEL_SIMDJSON_SOURCE="$simdjson" > /dev/null
cmake --build --preset wasm-core -j "$jobs"
ctest --preset wasm-core -j "$jobs"
