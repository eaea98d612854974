#!/bin/sh
# Installs the Debian 12 packages the build (and, with "test", the tests; with "web", the Qt for
# WebAssembly build of scripts/build-qt-wasm.sh) need; only what is missing.
set -eu
build="cmake ninja-build g++ qt6-base-dev qt6-svg-dev qtkeychain-qt6-dev libsodium-dev libsimdjson-dev libarchive-dev libpoppler-qt6-dev qt6-image-formats-plugins zlib1g-dev libxcb1-dev"
# The browser build: emscripten and binaryen compile it, dpkg-dev unpacks Qt's Debian source
# package (scripts/build-qt-wasm.sh), tl::expected and {fmt} stand in for what emscripten's
# library lacks, librsvg2-bin makes the page's icons, chromium runs the browser tests.
web="emscripten binaryen dpkg-dev libexpected-dev libfmt-dev librsvg2-bin chromium"
# Node.js and npm bring the page's PDF renderer and the browser tests' driver: the machine's own
# where it has them, Debian's otherwise.
command -v npm >/dev/null 2>&1 || web="$web npm"
tests="desktop-file-utils appstream file googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool gnome-keyring dbus dbus-x11 minisign openssl imagemagick at-spi2-core python3-pyatspi clang-16 libclang-rt-16-dev llvm-16 poppler-utils xclip procps $web"
wanted=$build
[ "${1:-}" = test ] && wanted="$build $tests"
[ "${1:-}" = web ] && wanted="$build $web"
missing=""
for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
