#!/bin/sh
# quorvel-tool check on real files: accepted, rejected, unreadable.
set -u
tool=$(readlink -f "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
expect() {  # name, expected output, expected status, args…
    name=$1 want=$2 status=$3
    shift 3
    got=$("$tool" "$@" 2>"$dir/err")
    code=$?
    if [ "$got" != "$want" ] || [ "$code" != "$status" ]; then
        echo "FAIL $name: got '$got' (exit $code), want '$want' (exit $status)"; cat "$dir/err"; fail=1
    else
        echo "ok   $name"
    fi
}
printf '%s' '{"version":1,"current":9,"pages":[{"id":"a","background":"plain","items":[{"id":"i","kind":"pen"},{"id":"j","kind":"erase"}]},{"id":"b","background":"grid","items":[{"id":"k","kind":"line"}]}]}' > "$dir/good.json"
printf '%s' '{"version":"1","pages":[{}]}' > "$dir/bad.json"
printf '' > "$dir/empty.json"
expect accepted '{"accepted":true,"notes":2,"items":3,"current":1}' 0 check "$dir/good.json"
expect rejected '{"accepted":false}' 0 check "$dir/bad.json"
expect empty '{"accepted":false}' 0 check "$dir/empty.json"
expect missing '' 1 check "$dir/none.json"
expect folder '' 1 check "$dir"
expect usage '' 2 check
expect unknown '' 2 frobnicate
[ -s "$dir/err" ] || { echo "FAIL unknown command printed nothing on stderr"; fail=1; }
if [ $fail = 0 ]; then echo "7 passed, 0 failed"; else echo "tool_check failed"; fi
exit $fail
