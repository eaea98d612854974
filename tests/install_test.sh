#!/bin/sh
# The installed tree and the two packages, as school IT and the updater receive them.
#   install_test.sh BUILD_DIR VERSION BUNDLE_ID
set -eu
build=$1 version=$2 id=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
for f in bin/quorvel bin/quorvel-tool; do
    [ -x "$prefix/$f" ] || fail "$f is missing or not executable"
done
for f in share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/256x256/apps/$id.png; do
    [ -s "$prefix/$f" ] || fail "$f is missing"
done
[ "$(cat "$prefix/share/quorvel/version")" = "$version" ] || fail "share/quorvel/version holds '$(cat "$prefix/share/quorvel/version")', not '$version'"
file "$prefix/share/icons/hicolor/48x48/apps/$id.png" | grep -q "PNG image data, 48 x 48" || fail "the 48 px icon is not a 48 x 48 PNG"
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml" > "$work/appstream.log" 2>&1 || {
    cat "$work/appstream.log"; fail "appstreamcli validate"; }

# The packages.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/packages" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
arch=linux-x86_64
case "$(uname -m)" in aarch64|arm64) arch=linux-aarch64 ;; esac
tgz="$work/packages/quorvel-$version-$arch.tar.gz"
[ -s "$tgz" ] || { ls "$work/packages"; fail "no update package $(basename "$tgz")"; }
tar tzf "$tgz" > "$work/entries"
# Relative to the prefix: no absolute entry, no top folder, a leading "./" at most.
if grep -qE '^/|(^|/)\.\.(/|$)' "$work/entries"; then fail "an entry is absolute or climbs out"; fi
grep -qxE '(\./)?bin/quorvel' "$work/entries" || { cat "$work/entries"; fail "bin/quorvel is not at the top of the update package"; }
[ "$(tar xzOf "$tgz" --wildcards '*share/quorvel/version')" = "$version" ] || fail "the update package's version file"
deb=$(ls "$work"/packages/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb"
dpkg-deb -c "$deb" | grep -q ' \./usr/bin/quorvel$' || fail "the .deb does not install /usr/bin/quorvel"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the .deb declares no Qt dependency"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the .deb's version is $(dpkg-deb -f "$deb" Version)"
echo "ok: installed tree, $(basename "$deb"), $(basename "$tgz")"
