#!/bin/sh
# Builds Qt for WebAssembly (threaded, static) from Debian's qt6-base source with Debian's
# emscripten, once, into a cache folder that later runs reuse.
#
#   sh scripts/build-qt-wasm.sh            # prints the installed prefix on its last line
#   . "$(dirname "$prefix")/env.sh"          # before qt-cmake: EMSDK and Node settings
#   QUORVEL_QT_WASM_DIR=/some/dir sh scripts/build-qt-wasm.sh   # default: a cache folder per patch set
#   QUORVEL_QT_WASM_JOBS=2 ...             # parallel jobs (default: the cores, at most 8)
#   QUORVEL_QT_WASM_KEEP=1 ...             # keep the source and build tree (to work on the patches)
#
# scripts/qt-wasm/*.patch (in name order) are applied to the source after unpacking; the stamp
# holds their hash, so a changed patch rebuilds.
#
# Needs: sh scripts/install-deps.sh web
set -eu
here=$(cd "$(dirname "$0")" && pwd)

log() { printf '%s\n' "build-qt-wasm: $*" >&2; }
die() { log "error: $*"; exit 1; }

# The target Qt must match the host Qt whose moc/rcc/uic it uses.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
installed qt6-base-dev || die "qt6-base-dev is not installed (sh scripts/install-deps.sh)"
installed emscripten || die "emscripten is not installed (sh scripts/install-deps.sh web)"
qt_src_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
em_version=$(dpkg-query -W -f='${Version}' emscripten)
qt_version=${qt_src_version%%+*}
qt_version=${qt_version%%-*}

patches=$(find "$here/qt-wasm" -maxdepth 1 -name '*.patch' 2>/dev/null | LC_ALL=C sort)
patch_hash=$(for p in $patches; do cat "$p"; done | sha256sum | cut -c1-16)
# One default folder per set of patches: checkouts with other patches keep their own builds.
cache=${QUORVEL_QT_WASM_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/qt-wasm-$qt_version-$patch_hash}
prefix=$cache/prefix
stamp=$cache/done.stamp
want_stamp="qt6-base $qt_src_version emscripten $em_version wasm-emscripten thread patches $patch_hash"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want_stamp" ] && [ -x "$prefix/bin/qt-cmake" ] &&
    [ -f "$cache/env.sh" ]; then
    log "up to date: $prefix"
    printf '%s\n' "$prefix"
    exit 0
fi

for tool in emcc em++ wasm-opt node apt-get dpkg-source cmake ninja patch; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool not found (sh scripts/install-deps.sh web)"
done
emscripten_root=/usr/share/emscripten
[ -f "$emscripten_root/cmake/Modules/Platform/Emscripten.cmake" ] || die "Debian's emscripten is not installed"

if [ -n "${QUORVEL_QT_WASM_JOBS:-}" ]; then
    jobs=$QUORVEL_QT_WASM_JOBS
    case $jobs in '' | *[!0-9]* | 0) die "QUORVEL_QT_WASM_JOBS must be a positive number" ;; esac
else
    jobs=$(nproc)
    if [ "$jobs" -gt 8 ]; then jobs=8; fi
fi

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
prefix=$cache/prefix
stamp=$cache/done.stamp

# Debian's emcc needs Debian's acorn; emscripten's Node output breaks with Node's own fetch.
export NODE_PATH=/usr/share/nodejs
export EM_NODE_JS="$cache/emsdk/node-wrapper"
rm -f "$stamp" "$cache/env.sh"

# --- source: Debian's own source package, through a private apt configuration -------------
src_dir=$cache/src/qtbase-everywhere-src-$qt_version
# A kept source carries the patches it was made with; other patches need a fresh copy.
if [ -f "$src_dir/.unpacked" ] && [ "$(cat "$src_dir/.unpacked")" != "$patch_hash" ]; then
    rm -rf "$cache/src"
fi
if [ ! -f "$src_dir/.unpacked" ]; then
    apt_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-qt-src.XXXXXX")
    trap 'rm -rf "$apt_dir"' EXIT
    mkdir -p "$apt_dir/get"
    sh "$here/debian-source.sh" "qt6-base=$qt_src_version" "$apt_dir/get"
    dsc=$(find "$apt_dir/get" -maxdepth 1 -name 'qt6-base_*.dsc' | head -n 1)
    [ -n "$dsc" ] || die "apt-get source fetched no qt6-base .dsc"
    rm -rf "$cache/src"
    mkdir -p "$cache/src"
    dpkg-source -x "$dsc" "$src_dir" >&2
    rm -rf "$apt_dir" "$cache/src"/*.tar.*
    trap - EXIT
    for p in $patches; do
        log "patch: $(basename "$p")"
        patch -d "$src_dir" -p1 --forward --batch <"$p" >&2 || die "$(basename "$p") does not apply"
    done
    printf '%s\n' "$patch_hash" >"$src_dir/.unpacked"
fi
log "source: $src_dir"

# --- a stand-in emsdk folder -----------------------------------------------------------------
# Qt's configure, and qt_add_executable in a program's build, insist on $EMSDK: they read
# EMSCRIPTEN_ROOT from $EMSDK/.emscripten and run $EMSDK/<root>/emcc --version. This folder
# points all of that at Debian's emscripten.
emsdk=$cache/emsdk
emroot=$emsdk/upstream/emscripten
rm -rf "$emsdk"
mkdir -p "$emroot"
for entry in "$emscripten_root"/* "$emscripten_root"/.emscripten; do
    ln -s "$entry" "$emroot/"
done
for tool in emcc em++ emar emranlib emcmake emconfigure emmake emrun; do
    if [ -e "/usr/bin/$tool" ]; then ln -sf "/usr/bin/$tool" "$emroot/$tool"; fi
done
node_bin=$(command -v node)
printf '#!/bin/sh\nexec %s --no-experimental-fetch "$@"\n' "$node_bin" >"$emsdk/node-wrapper"
chmod +x "$emsdk/node-wrapper"
{
    echo "# Read by Qt's configure only; emcc keeps using $emscripten_root/.emscripten."
    echo "EMSCRIPTEN_ROOT = '/upstream/emscripten'"
    echo "LLVM_ROOT = '/usr/bin'"
    echo "BINARYEN_ROOT = '/usr'"
    echo "NODE_JS = '$emsdk/node-wrapper'"
} >"$emsdk/.emscripten"
export EMSDK="$emsdk"

# --- configure, build, install ---------------------------------------------------------------
toolchain=$emscripten_root/cmake/Modules/Platform/Emscripten.cmake
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
build=$cache/build
now() { date +%s; }

# Only what the board needs: Core, Gui, Widgets, Network and the wasm platform plugin.
rm -rf "$build" "$prefix"
mkdir -p "$build"
t0=$(now)
(cd "$build" && "$src_dir/configure" \
    -prefix "$prefix" \
    -qt-host-path /usr \
    -xplatform wasm-emscripten \
    -feature-thread \
    -release \
    -nomake examples -nomake tests -nomake benchmarks \
    -no-feature-sql -no-feature-xml -no-feature-testlib -no-feature-printsupport \
    -no-feature-concurrent -no-feature-dbus \
    -- \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain") >"$cache/configure.log" 2>&1 ||
    { tail -n 40 "$cache/configure.log" >&2; die "configure failed, see $cache/configure.log"; }
t1=$(now)
log "configure: $((t1 - t0)) s"
cmake --build "$build" --parallel "$jobs" >"$cache/build.log" 2>&1 ||
    { tail -n 40 "$cache/build.log" >&2; die "build failed, see $cache/build.log"; }
t2=$(now)
log "build: $((t2 - t1)) s ($jobs jobs)"
cmake --install "$build" >"$cache/install.log" 2>&1 ||
    { tail -n 40 "$cache/install.log" >&2; die "install failed, see $cache/install.log"; }
t3=$(now)
log "install: $((t3 - t2)) s"
[ -x "$prefix/bin/qt-cmake" ] || die "no $prefix/bin/qt-cmake after install"

# The build tree and the source are only needed to make the prefix.
if [ "${QUORVEL_QT_WASM_KEEP:-0}" != 1 ]; then rm -rf "$build" "$cache/src"; fi
{
    echo "# Settings for building with $prefix (sourced before qt-cmake)."
    echo "export EMSDK='$emsdk'"
    echo "export NODE_PATH=/usr/share/nodejs"
    echo "export EM_NODE_JS='$emsdk/node-wrapper'"
    echo "QT_WASM_PREFIX='$prefix'"
    echo "QT_WASM_CHAINLOAD_TOOLCHAIN='$toolchain'"
} >"$cache/env.sh"
printf '%s\n' "$want_stamp" >"$stamp"
log "done: $prefix ($(du -sh "$prefix" | cut -f1))"
printf '%s\n' "$prefix"
