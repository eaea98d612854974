#!/bin/sh
# Installs what is missing, builds the release build and starts the whiteboard.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target quorvel
exec ./build/release/quorvel
