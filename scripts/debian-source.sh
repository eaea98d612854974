#!/bin/sh
# Downloads a Debian source package (its .dsc and tarballs, checked by apt against the signed
# Sources index) through a private apt configuration: deb-src lines are made from the machine's own
# deb entries for bookworm main; the machine's sources and apt state are only read.
#
#   sh scripts/debian-source.sh simdjson=3.6.4-1 DIR     # DIR receives the source package's files
set -eu
[ $# = 2 ] || { echo "usage: debian-source.sh PACKAGE=VERSION DIR" >&2; exit 2; }
package=$1
mkdir -p "$2"
dest=$(cd "$2" && pwd)

deb_src_lines() {
    # One-line format: deb [options] URI suite component...
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '
            { sub(/#.*/, "") }
            $1 != "deb" { next }
            {
                i = 2; opts = ""
                if ($i ~ /^\[/) {
                    while (i <= NF) { opts = opts (opts == "" ? "" : " ") $i; if ($i ~ /\]$/) break; i++ }
                    i++
                }
                uri = $i; suite = $(i + 1); main = 0
                for (j = i + 2; j <= NF; j++) if ($j == "main") main = 1
                if (suite == "bookworm" && main) print "deb-src " (opts == "" ? "" : opts " ") uri " bookworm main"
            }' "$f"
    done
    # deb822 format: stanzas of Types/URIs/Suites/Components/Signed-By/Enabled.
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk '
            function flush(   n, u, k) {
                if (types ~ /(^| )deb( |$)/ && suites ~ /(^| )bookworm( |$)/ && comps ~ /(^| )main( |$)/ && enabled != "no") {
                    n = split(uris, u, " ")
                    for (k = 1; k <= n; k++)
                        print "deb-src " (signed == "" ? "" : "[signed-by=" signed "] ") u[k] " bookworm main"
                }
                types = uris = suites = comps = signed = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { next }
            {
                key = tolower($1); sub(/:$/, "", key)
                val = $0; sub(/^[^:]*:[ \t]*/, "", val); gsub(/[ \t]+/, " ", val)
                if (key == "types") types = val
                else if (key == "uris") uris = val
                else if (key == "suites") suites = val
                else if (key == "components") comps = val
                else if (key == "signed-by") signed = val
                else if (key == "enabled") enabled = tolower(val)
            }
            END { flush() }' "$f"
    done
}

apt_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-apt-src.XXXXXX")
trap 'rm -rf "$apt_dir"' EXIT
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/get"
# As root, apt fetches as its sandbox user, which must be able to reach these folders.
if [ "$(id -u)" = 0 ] && id _apt >/dev/null 2>&1; then
    chmod 755 "$apt_dir"
    chown -R _apt "$apt_dir/state/lists" "$apt_dir/cache" "$apt_dir/get"
fi
deb_src_lines | sort -u >"$apt_dir/sources.list"
[ -s "$apt_dir/sources.list" ] || { echo "debian-source: no deb entry for bookworm main in the machine's apt sources" >&2; exit 1; }
apt_opts="-o Dir::Etc::SourceList=$apt_dir/sources.list -o Dir::Etc::SourceParts=$apt_dir/sources.list.d
    -o Dir::State=$apt_dir/state -o Dir::State::Lists=$apt_dir/state/lists
    -o Dir::Cache=$apt_dir/cache -o Dir::State::status=/var/lib/dpkg/status"
# shellcheck disable=SC2086
apt-get -qq $apt_opts update >&2
# shellcheck disable=SC2086
(cd "$apt_dir/get" && apt-get -qq $apt_opts source --download-only "$package") >&2
mv "$apt_dir"/get/* "$dest"/
