#!/bin/sh
# quorvel-tool export on hostile notes: each ends in a picture (or a PDF) or a clear error, never a crash or a hang.
set -u
tool=$(readlink -f "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
pass=0 fail=0
check() {  # name, condition…
    name=$1; shift
    if "$@"; then pass=$((pass+1)); echo "ok   $name"; else fail=$((fail+1)); echo "FAIL $name"; sed 's/^/     /' err.txt; fi
}
size() { identify -format '%wx%h' "$1" 2>/dev/null; }
pixel() { convert "$1" -format "%[pixel:p{$2}]" info: 2>/dev/null; }
note() {  # background, items: a document of one note, written to doc.json
    printf '{"version":1,"theme":"light","current":0,"pages":[{"id":"n","background":"%s","items":[%s]}]}' "$1" "$2" > doc.json
}
shape() {  # kind, a, b
    printf '{"id":"s%s","kind":"%s","color":"ink","size":3,"a":%s,"b":%s}' "$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')" "$1" "$2" "$3"
}
image() {  # src
    printf '{"id":"i","kind":"image","x":0,"y":0,"w":100,"h":100,"src":"%s"}' "$1"
}
export_note() { "$tool" export doc.json --note 1 --out out.png > /dev/null 2> err.txt; }
picture() {  # name, size
    rm -f out.png
    export_note; code=$?
    check "$1: a picture of $2" test "$code:$(size out.png)" = "0:$2"
}
refused() {  # name, words the error must hold
    rm -f out.png
    export_note; code=$?
    check "$1: refused with '$2'" test "$code:$(grep -c "$2" err.txt):$(test -e out.png && echo written)" = "1:1:"
}

# Shapes reaching far, or ticked finer than any picture shows.
note grid "$(shape axes '[-1e9,-1e9]' '[1e9,1e9]')"
picture "axes to 1e9" 8000x8000
note plain "$(shape numberLine '[-1e9,0]' '[1e9,40]')"
picture "a number line to 1e9" 8000x1
note plain "$(shape axes '[-1e9,-20]' '[1e9,20]'),$(shape numberLine '[-1e9,100]' '[1e9,140]')"
picture "an axis and a number line to 1e9, side by side" 8000x1
note grid "$(shape axes '[-1e308,-1e308]' '[1e308,1e308]')"
refused "axes to 1e308" "too far"
note grid "$(shape numberLine '[-1e308,0]' '[1e308,40]')"
refused "a number line to 1e308" "too far"
note grid "$(shape line '[1e308,0]' '[1.7e308,0]')"
picture "a line near the largest double" 8000x1
note grid "$(shape line '[0,0]' '[1e999,0]')"
refused "a coordinate past the largest double" "not a board document"

# Patterns over huge notes.
note grid "$(shape rect '[0,0]' '[1e7,1e7]')"
picture "a grid note of 1e7 units" 8000x8000
note dots "$(shape rect '[0,0]' '[1e5,2000]')"
picture "a dotted note of 1e5 units" 8000x168
note lines "$(shape rect '[0,0]' '[1e7,1e5]')"
picture "a ruled note of 1e7 units" 8000x81
note grid "$(shape line '[-1e9,-1e9]' '[-1e9,-1e9]'),$(shape line '[1e9,-1e9]' '[1e9,-1e9]')"
picture "a grid note with ink at ±1e9" 8000x1

# A long stroke: 100,000 samples along a wave.
awk 'BEGIN {
    printf "{\"id\":\"w\",\"kind\":\"pen\",\"color\":\"ink\",\"size\":3,\"pen\":false,\"points\":["
    for (i = 0; i < 100000; i++) printf "%s[%.1f,%.1f,0.5]", (i ? "," : ""), i * 0.1, 40 * sin(i / 300)
    printf "]}"
}' > stroke.json
note plain "$(cat stroke.json)"
picture "a stroke of 100,000 points" 8000x145

# Images: only pictures inside the document are drawn; anything else is the grey placeholder.
placeholder="srgb(235,235,234)"
convert -size 4x4 xc:red red.png
note plain "$(image "$dir/red.png")"
picture "an image naming a picture file" 392x392
check "is the placeholder, not the file" test "$(pixel out.png 196,196)" = "$placeholder"
mkfifo pipe
note plain "$(image "$dir/pipe")"
picture "an image naming a pipe" 392x392
check "is the placeholder" test "$(pixel out.png 196,196)" = "$placeholder"
{ printf '{"version":1,"theme":"light","current":0,"pages":[{"id":"n","background":"plain","items":[{"id":"i","kind":"image","x":0,"y":0,"w":100,"h":100,"src":"data:image/png;base64,'
  head -c 22500000 /dev/urandom | base64 -w0
  printf '"}]}]}'; } > doc.json
picture "a 30 MB image of garbage" 392x392
check "is the placeholder" test "$(pixel out.png 196,196)" = "$placeholder"

# SVG pictures: drawn from their own bytes, never with a file of the machine they name, and a pipe
# they name holds nothing up.
convert -size 8x8 xc:'#13e7a2' secret.png
shows_secret() { test "$(convert "$1" -alpha off -fuzz 8% -fill black +opaque '#13e7a2' -fill white -opaque '#13e7a2' -format '%[fx:maxima]' info: 2>/dev/null)" = 1; }
svg_src() {  # what goes before the SVG, what it draws over a white square: a data address of it
    printf '%s<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100"><rect width="100" height="100" fill="#ffffff"/>%s</svg>' "$1" "$2" |
        base64 -w0 | sed 's|^|data:image/svg+xml;base64,|'
}
svg_case() {  # name, before the SVG, inside it
    note plain "$(image "$(svg_src "$2" "$3")")"
    rm -f out.png out.pdf page.png
    timeout 20 "$tool" export doc.json --note 1 --out out.png > /dev/null 2> err.txt; code=$?
    check "$1: a picture, in time" test "$code:$(size out.png)" = "0:392x392"
    check "$1: without the machine's picture" test -e out.png -a ! "$(shows_secret out.png && echo shown)"
    check "$1: the rest drawn" test "$(pixel out.png 196,196)" != "$placeholder"
    timeout 20 "$tool" export doc.json --pdf out.pdf > /dev/null 2> err.txt; code=$?
    pdftoppm -png -r 72 -singlefile out.pdf page 2> /dev/null
    check "$1: a PDF, in time" test "$code:$(test -e page.png && echo drawn)" = "0:drawn"
    check "$1: a PDF without the machine's picture" test -e page.png -a ! "$(shows_secret page.png && echo shown)"
}
# The check itself sees the colour.
note plain "$(image "data:image/png;base64,$(base64 -w0 secret.png)")"
export_note
check "the machine's picture, when it is the document's" shows_secret out.png
svg_case "an SVG naming a file" "" "<image width=\"100\" height=\"100\" xlink:href=\"$dir/secret.png\"/>"
inner=$(svg_src "" "<image width=\"100\" height=\"100\" xlink:href=\"$dir/secret.png\"/>")
svg_case "an SVG holding an SVG that names a file" "" "<image width=\"100\" height=\"100\" xlink:href=\"$inner\"/>"
svg_case "an SVG naming a pipe" "" "<image width=\"100\" height=\"100\" xlink:href=\"$dir/pipe\"/>"
svg_case "an SVG whose style sheet is a pipe" "<?xml-stylesheet type=\"text/css\" href=\"$dir/pipe\"?>" ""
# The lesson as a PDF of the same kinds of note: a page, or the same clear error.
pdf() {  # name, items
    note grid "$2"
    rm -f out.pdf
    "$tool" export doc.json --pdf out.pdf > /dev/null 2> err.txt; code=$?
    check "$1: a PDF of one page" test "$code:$(pdfinfo out.pdf 2>/dev/null | awk '/^Pages:/ {print $2}')" = "0:1"
}
pdf "axes to 1e9" "$(shape axes '[-1e9,-1e9]' '[1e9,1e9]')"
pdf "a line near the largest double" "$(shape line '[1e308,0]' '[1.7e308,0]')"
pdf "an erase stroke 1e300 wide" "$(shape line '[0,0]' '[100,0]'),{\"id\":\"e\",\"kind\":\"erase\",\"size\":1e300,\"points\":[[0,0],[10,10]]}"
pdf "a stroke of 100,000 points" "$(cat stroke.json)"
note grid "$(shape axes '[-1e308,-1e308]' '[1e308,1e308]')"
rm -f out.pdf
"$tool" export doc.json --pdf out.pdf > /dev/null 2> err.txt; code=$?
check "axes to 1e308: no PDF, and says why" test "$code:$(grep -c "too far" err.txt):$(test -e out.pdf && echo written)" = "1:1:"

echo "$pass passed, $fail failed"
[ $fail = 0 ]
