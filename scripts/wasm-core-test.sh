#!/bin/sh
# Builds the plain-C++ layers and their tests for WebAssembly with Debian's emscripten and runs the
# tests under Node. Usage: scripts/wasm-core-test.sh [build jobs]
set -eu
cd "$(dirname "$0")/.."
jobs=${1:-2}
# Debian's emcc needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs

# simdjson from Debian's own source package, the version libsimdjson-dev installed natively.
deps=build/wasm-deps
version=$(dpkg-query -W -f='${Version}' libsimdjson-dev)
simdjson=$deps/simdjson-$version
if [ ! -f "$simdjson/simdjson.cpp" ]; then
    download=$deps/download
    rm -rf "$download"
    sh scripts/debian-source.sh "simdjson=$version" "$download"
    mkdir -p "$simdjson"
    tar -xzf "$download"/simdjson_*.orig.tar.gz -C "$simdjson" --strip-components=2 --wildcards '*/singleheader/simdjson.h' '*/singleheader/simdjson.cpp'
    rm -rf "$download"
fi

cmake --preset wasm-core -DQUORVEL_SIMDJSON_SOURCE="$PWD/$simdjson" > /dev/null
cmake --build --preset wasm-core -j "$jobs"
ctest --preset wasm-core -j "$jobs"
