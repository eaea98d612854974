#!/bin/sh
# quorvel-tool export on real documents: every note, one note, and the errors that write nothing.
set -u
tool=$(readlink -f "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
pass=0 fail=0
check() {  # name, condition…
    name=$1; shift
    if "$@"; then pass=$((pass+1)); echo "ok   $name"; else fail=$((fail+1)); echo "FAIL $name"; fi
}
size() { identify -format '%wx%h' "$1" 2>/dev/null; }
printf '%s' '{"version":1,"theme":"chalk","current":0,"pages":[{"id":"a","background":"grid","items":[{"id":"r","kind":"image","x":0,"y":0,"w":200,"h":100,"src":"none"}]},{"id":"b","background":"dots","items":[]}]}' > board.json
printf '%s' '{"version":"1","pages":[{}]}' > bad.json

"$tool" export board.json > out.txt 2> err.txt
check "all notes written" test -s board-p1.png -a -s board-p2.png
check "note 1 is 592x392" test "$(size board-p1.png)" = 592x392
check "an empty note is the default view at scale 2" test "$(size board-p2.png)" = 2560x1440
check "the chalk board colour" test "$(convert board-p1.png -format '%[pixel:p{1,3}]' info:)" = "srgb(29,42,37)"
"$tool" export board.json --note 2 --out one.png > /dev/null 2>&1
check "one note to a path" test -s one.png
"$tool" export bad.json > /dev/null 2> err.txt; code=$?
check "a rejected document is exit 1" test $code = 1 -a -s err.txt
check "and writes nothing" test ! -e bad-p1.png
"$tool" export board.json --note 3 --out three.png > /dev/null 2> err.txt; code=$?
check "a note out of range is exit 1" test $code = 1
check "and writes nothing" test ! -e three.png
"$tool" export missing.json > /dev/null 2>&1; code=$?
check "a missing file is exit 1" test $code = 1
echo "$pass passed, $fail failed"
[ $fail = 0 ]
