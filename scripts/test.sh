#!/bin/sh
# Installs what is missing, builds everything and runs every test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh test
cmake --preset release
cmake --build --preset release
ctest --preset release -j "$(nproc)"
sh scripts/wasm-core-test.sh
sh tests/web/run.sh
