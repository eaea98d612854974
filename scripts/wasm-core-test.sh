#!/bin/sh
# Builds the plain-C++ layers and their tests for WebAssembly with Debian's emscripten and runs the
# tests under Node. Usage: scripts/wasm-core-test.sh [build jobs]
set -eu
cd "$(dirname "$0")/.."
jobs=${1:-2}
# Debian's emcc needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs

# simdjson from Debian's own source package, the version libsimdjson-dev installed natively. A
# private apt state keeps the system's package lists as they are.
deps=build/wasm-deps
version=$(dpkg-query -W -f='${Version}' libsimdjson-dev)
simdjson=$deps/simdjson-$version
if [ ! -f "$simdjson/simdjson.cpp" ]; then
    apt_state=$deps/apt
    rm -rf "$apt_state" && mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/sources.list.d" "$apt_state/download"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" > "$apt_state/sources.list.d/$(basename "$f")"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$apt_state/sources.list"
    else
        : > "$apt_state/sources.list"
    fi
    apt_options="-o Dir::Etc::sourcelist=$PWD/$apt_state/sources.list -o Dir::Etc::sourceparts=$PWD/$apt_state/sources.list.d
                 -o Dir::State::Lists=$PWD/$apt_state/lists -o Dir::Cache=$PWD/$apt_state/cache -o APT::Sandbox::User=root"
    # shellcheck disable=SC2086
    apt-get -qq $apt_options update
    # shellcheck disable=SC2086
    (cd "$apt_state/download" && apt-get -qq $apt_options source --download-only "simdjson=$version")
    mkdir -p "$simdjson"
    tar -xzf "$apt_state"/download/simdjson_*.orig.tar.gz -C "$simdjson" --strip-components=2 --wildcards '*/singleheader/simdjson.h' '*/singleheader/simdjson.cpp'
    rm -rf "$apt_state"
fi

cmake --preset wasm-core -DQUORVEL_SIMDJSON_SOURCE="$PWD/$simdjson" > /dev/null
cmake --build --preset wasm-core -j "$jobs"
ctest --preset wasm-core -j "$jobs"
