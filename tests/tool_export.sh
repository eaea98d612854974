#!/bin/sh
# quorvel-tool export on real documents: every note, one note, the lesson as a PDF, and the errors that write nothing.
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

# The lesson as a PDF, read back with poppler-utils: a red stroke, an empty note, a blue stroke.
printf '%s' '{"version":1,"theme":"light","current":0,"pages":[{"id":"a","background":"grid","items":[{"id":"s","kind":"pen","color":"#e5484d","size":24,"points":[[0,0,0.5],[400,0,0.5]]}]},{"id":"b","background":"dots","items":[]},{"id":"c","background":"plain","items":[{"id":"t","kind":"pen","color":"#2563eb","size":24,"points":[[0,0,0.5],[0,300,0.5]]}]}]}' > lesson.json
pixel() { convert "$1" -format "%[pixel:p{$2}]" info:; }
"$tool" export lesson.json --pdf lesson.pdf > out.txt 2> err.txt; code=$?
check "the lesson as a PDF is exit 0" test $code = 0 -a -s lesson.pdf
check "and names the file it wrote" test "$(cat out.txt)" = lesson.pdf
check "a page per note" test "$(pdfinfo lesson.pdf | awk '/^Pages:/ {print $2}')" = 3
# Frames of 544 x 144, 1280 x 720 (an empty note: the default view) and 144 x 444, each fitted onto an A4 landscape page.
check "pages in note order, each A4 landscape" \
    test "$(pdfinfo -f 1 -l 3 lesson.pdf | awk '/^Page .*size:/ {printf "%s%sx%s", sep, $4, $6; sep=","}')" = "842x595,842x595,842x595"
check "ink and backgrounds are vectors: no picture inside" test "$(pdfimages -list lesson.pdf | wc -l)" = 2
pdftoppm -r 40 -png lesson.pdf page
check "page 1: the red stroke across its middle" test "$(pixel page-1.png 234,165)" = "srgb(229,72,77)"
check "page 2: white paper" test "$(pixel page-2.png 5,5)" = "srgb(255,255,255)"
check "page 3: the blue stroke down its middle" test "$(pixel page-3.png 234,165)" = "srgb(37,99,235)"
"$tool" export lesson.json --pdf one.pdf --note 1 > /dev/null 2> err.txt; code=$?
check "--pdf with --note is a usage error" test $code = 2 -a -s err.txt
check "and writes nothing" test ! -e one.pdf
"$tool" export lesson.json --out x.png --pdf two.pdf > /dev/null 2>&1; code=$?
check "--pdf with --out is a usage error" test $code = 2
check "and writes nothing" test ! -e two.pdf -a ! -e x.png
"$tool" export bad.json --pdf bad.pdf > /dev/null 2>&1; code=$?
check "a rejected document writes no PDF" test $code = 1 -a ! -e bad.pdf

echo "$pass passed, $fail failed"
[ $fail = 0 ]
