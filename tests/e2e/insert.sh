#!/bin/sh
# Pictures and a PDF brought onto the real board as a teacher does: a picture chosen with the Insert
# button's dialog, one pasted from the clipboard, a 3-page PDF dragged from another program (three new
# notes after the current one), ink drawn on a page, and a file that is neither refused with a toast.
# Then a PDF one page of which would draw for most of a minute: a picture pasted after it is not held
# by it, and the window closes at once while it still draws, adding nothing of it.
# Usage: insert.sh QUORVEL QUORVEL-TOOL DRAG-SOURCE
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" DRAG="$(readlink -f "$3")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != insert ]; then
    WORK=$(mktemp -d)
    chmod 755 "$WORK"
    export WORK E2E_INSIDE=insert
    trap 'rm -rf "$WORK"' EXIT
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
    exit $?
fi

. "$E2E_DIR/common.sh"
use_home "$WORK/home"
mkdir -p "$HOME/Documents"
convert -size 300x200 xc:'#2563eb' "$HOME/Documents/diagram.png"
convert -size 240x160 xc:'#16a34a' "$WORK/copied.png"
echo "a shopping list" >"$WORK/list.txt"
# Three A4 pages, each a coloured square; and three more whose middle one is 200 MB of tiny squares
# kept as 1.3 MB of Flate.
python3 - "$WORK/sheet.pdf" "$WORK/bomb.pdf" <<'PY'
import sys, zlib

def write_pdf(path, streams):
    """A PDF of A4 pages, one per (content, filter) pair."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(len(streams))), len(streams))]
    for i, (data, filter) in enumerate(streams):
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R >>" % (4 + 2 * i))
        objects.append(b"<< /Length %d%s >>\nstream\n%s\nendstream" % (len(data), filter, data))
    out = b"%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (n, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer << /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open(path, "wb").write(out)

def square(colour):
    return (b"%s rg 100 300 395 395 re f" % colour, b"")

write_pdf(sys.argv[1], [square(c) for c in (b"1 0 0", b"0 0.6 0", b"0 0 1")])
unit = b"".join(b"%d %d 6 6 re f\n" % (20 + i * 37 % 550, 20 + i * 53 % 800) for i in range(256))
block = unit * (4_000_000 // len(unit))
z = zlib.compressobj(9)
bomb = b"".join(z.compress(block) for _ in range(50)) + z.flush()
write_pdf(sys.argv[2], [square(b"1 0 0"), (bomb, b" /Filter /FlateDecode"), square(b"0 0 1")])
PY
document 0 >"$DOC"
chown -R "$OWNER" "$WORK/home" "$WORK"/*.png "$WORK"/*.pdf "$WORK"/*.txt

# pictures: the image items of each note in the stored document, e.g. "2 1 1 1" (current note first: "@1").
pictures() {
    python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
print("@%d" % doc["current"], " ".join(str(sum(1 for i in p["items"] if i.get("kind") == "image")) for p in doc["pages"]))' "$DOC" 2>/dev/null
}
stored() { [ "$(pictures)" = "$1" ]; }

# drop FILE: FILE dragged from another program onto the board.
drop() {
    "$DRAG" "$1" >"$WORK/drag.out" 2>&1 &
    drag=$!
    within 10 sh -c 'xdotool search --onlyvisible --name "^drag source$" >/dev/null' || true
    xdo mousemove 100 100 mousedown 1 sleep 0.2 mousemove 150 150 sleep 0.2 mousemove 960 560 sleep 0.2 mousemove 980 580 \
        sleep 0.3 mouseup 1
    wait $drag || true
}

E2E_TOAST="Added |list.txt|Adding page 2 of 3" app_start_watched "$WORK/app"
expect "the window opens" app_window 20
expect "the board shows" board_shown 20

# 1. The dock's Insert button opens a dialog in Documents; a picture is chosen by name.
expect "Insert picture or PDF is in the dock" at_spi press "Insert picture or PDF" 10
dialog=""
within 10 sh -c 'xdotool search --onlyvisible --name "^Insert picture or PDF$" >/dev/null' && dialog=yes
expect "the Insert dialog opens" [ -n "$dialog" ]
sleep 0.5
xdo type --delay 20 "diagram.png"
xdo key Return
expect "the chosen picture is on note 1" within 10 stored "@0 1"

# 2. Ctrl+V of a picture on the clipboard.
xclip -selection clipboard -t image/png -i "$WORK/copied.png" &
clip=$!
sleep 0.5
xdo mousemove --window "$WIN" 900 900 click 1
xdo key --window "$WIN" ctrl+v
expect "the pasted picture joins it" within 10 stored "@0 2"
kill $clip 2>/dev/null || true

# 3. A 3-page PDF dragged from another program: three notes after the current one, the first shown.
"$DRAG" "$WORK/sheet.pdf" >"$WORK/drag.out" 2>&1 &
drag=$!
within 10 sh -c 'xdotool search --onlyvisible --name "^drag source$" >/dev/null' || true
xdo mousemove 100 100 mousedown 1 sleep 0.2 mousemove 150 150 sleep 0.2 mousemove 600 500 sleep 0.2 mousemove 960 560 \
    sleep 0.2 mousemove 980 580 sleep 0.3 mouseup 1
wait $drag || true
expect "the drag source saw its drop taken" grep -q "^dropped" "$WORK/drag.out"
expect "the pages are three new notes after note 1" within 15 stored "@1 2 1 1 1"
expect "the toast tells how many pages came" within 5 toast_shown "Added 3 pages from sheet.pdf"

# 4. Ink on the first page, saved with it.
stroke 3
expect "ink drawn on the page is kept" within 10 sh -c "python3 -c '
import json,sys; d=json.load(open(sys.argv[1])); sys.exit(0 if any(i[\"kind\"]==\"pen\" for i in d[\"pages\"][1][\"items\"]) else 1)' \"$DOC\" 2>/dev/null"

# 5. A file that is neither a picture nor a PDF: nothing changes.
before=$(md5sum <"$DOC")
drop "$WORK/list.txt"
expect "a shopping list is refused with its reason" within 10 toast_shown "list.txt is not a picture or a PDF"
sleep 1
expect "and changes nothing" [ "$(md5sum <"$DOC")" = "$before" ]

# 6. The PDF whose middle page would draw for most of a minute, and a picture pasted while it draws:
# the picture is not held by it, and closing the window does not wait for it.
xclip -selection clipboard -t image/png -i "$WORK/copied.png" &
clip=$!
drop "$WORK/bomb.pdf"
expect "the long page is being drawn" within 10 toast_shown "Adding page 2 of 3"
xdo key --window "$WIN" ctrl+v
expect "a picture pasted meanwhile is not held by it" within 5 stored "@1 2 2 1 1"
kill $clip 2>/dev/null || true
expect "the program closes at once while the page still draws" app_close 5
expect "and nothing of that PDF was added" stored "@1 2 2 1 1"
summary
