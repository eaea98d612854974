# Sourced by the browser checks: serves a folder cross-origin isolated on a free local port.
#   . "$here/local-server.sh"; serve_folder DIR NAME     # sets $address and $work; stops at exit
serve_folder() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-$2.XXXXXX")
    server=""
    trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi; rm -rf "$work"' EXIT INT TERM
    python3 "$here/../../scripts/web-serve.py" "$1" 0 >"$work/address" 2>"$work/serve.log" &
    server=$!
    tries=0
    until [ -s "$work/address" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || { cat "$work/serve.log" >&2; echo "$2: the server did not start" >&2; exit 1; }
        sleep 0.1
    done
    address=$(head -n 1 "$work/address")
}
