#!/bin/sh
# Installs what is missing, builds Qt for WebAssembly once, builds the board for the browser and
# serves it at http://127.0.0.1:8080/ with the headers that make the page cross-origin isolated.
#
#   sh scripts/web.sh [PORT]
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh web
sh scripts/web-build.sh build/web
echo "Quorvel for the browser: open the address below in Chromium (Ctrl+C stops the server)"
exec python3 scripts/web-serve.py build/web "${1:-8080}"
