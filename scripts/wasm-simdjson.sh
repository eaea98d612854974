#!/bin/sh
# Unpacks simdjson's single-header sources from Debian's source package, the version
# libsimdjson-dev installed natively, into build/wasm-deps (once) and prints that folder.
# The browser builds compile it themselves: Debian ships no WebAssembly libraries.
set -eu
cd "$(dirname "$0")/.."
deps=build/wasm-deps
version=$(dpkg-query -W -f='${Version}' libsimdjson-dev)
simdjson=$deps/simdjson-$version
if [ ! -f "$simdjson/simdjson.cpp" ]; then
    download=$deps/download
    rm -rf "$download"
    sh scripts/debian-source.sh "simdjson=$version" "$download" >&2
    mkdir -p "$simdjson"
    tar -xzf "$download"/simdjson_*.orig.tar.gz -C "$simdjson" --strip-components=2 --wildcards '*/singleheader/simdjson.h' '*/singleheader/simdjson.cpp'
    rm -rf "$download"
fi
echo "$PWD/$simdjson"
