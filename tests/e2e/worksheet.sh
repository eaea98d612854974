#!/bin/sh
# A worksheet on the real board: a one-page A4 PDF chosen with the Insert dialog shows whole between the
# rail and the dock (read off a screenshot), and a stroke drawn on it and crossed with "Erase whole
# strokes" leaves the stored notes, the page staying.
# Usage: worksheet.sh QUORVEL QUORVEL-TOOL
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != worksheet ]; then
    WORK=$(mktemp -d)
    chmod 755 "$WORK"
    export WORK E2E_INSIDE=worksheet
    trap 'rm -rf "$WORK"' EXIT
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
    exit $?
fi

. "$E2E_DIR/common.sh"
use_home "$WORK/home"
mkdir -p "$HOME/Documents"
# One A4 page painted magenta edge to edge, so the screenshot shows exactly where the page is.
python3 - "$HOME/Documents/sheet.pdf" <<'PY'
import sys
data = b"1 0 1 rg 0 0 595 842 re f"
objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
           b"<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data)]
out = b"%PDF-1.4\n"
offsets = []
for n, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (n, body)
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer << /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
document 0 >"$DOC"
chown -R "$OWNER" "$WORK/home"

# kinds N: the item kinds of note N (from 0) in the stored document, e.g. "image pen".
kinds() {
    python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
pages = doc["pages"]
n = int(sys.argv[2])
print(" ".join(i.get("kind", "?") for i in pages[n]["items"]) if n < len(pages) else "-")' "$DOC" "$1" 2>/dev/null
}
kinds_are() { [ "$(kinds "$1")" = "$2" ]; }

E2E_TOAST="Added " app_start_watched "$WORK/app"
expect "the window opens" app_window 20
expect "the board shows" board_shown 20

expect "Insert picture or PDF is in the dock" at_spi press "Insert picture or PDF" 10
within 10 sh -c 'xdotool search --onlyvisible --name "^Insert picture or PDF$" >/dev/null' || true
sleep 0.5
xdo type --delay 20 "sheet.pdf"
xdo key Return
expect "the page is a new note" within 15 kinds_are 1 image
expect "the toast says so" within 5 toast_shown "Added 1 page from sheet.pdf"
sleep 1.5  # the toast's own fade and the page drawn sharp

# Where the page is on the screen, and where the rail ends and the dock begins.
import -window root "$WORK/shot.png"
page=$(convert "$WORK/shot.png" -fuzz 12% -fill black +opaque '#ff00ff' -trim -format '%w %h %X %Y' info: | tr -d '+')
set -- $page
w=$1 h=$2 x=$3 y=$4
echo "     page on screen: ${w}x${h} at $x,$y"
set -- $(at_spi centre "Redo" 5)
rail_right=$(($1 + 28 + 6))   # the rail's right column, its button half and the panel's inset
set -- $(at_spi centre "Save as image" 5)
dock_top=$(($2 - 28 - 6))
expect "the whole page shows: A4's proportions" python3 -c "import sys; sys.exit(0 if abs($w / $h - 595 / 842) < 0.01 else 1)"
expect "right of the rail ($rail_right)" [ "$x" -ge "$rail_right" ]
expect "above the dock ($dock_top)" [ $((y + h)) -le "$dock_top" ]
expect "inside the window" [ "$y" -gt 0 -a $((x + w)) -lt 1920 ]
expect "as large as the room there allows" [ "$h" -ge $((dock_top - 2 * 24 - 4)) ]

# A stroke on the page, then the eraser pressed twice for its popover, and "Erase whole strokes" across it.
stroke 3
expect "the stroke is stored on the page's note" within 10 kinds_are 1 "image pen"
# A press through the accessibility bus is an animated click of 0.1 s: one press at a time.
expect "Eraser is on the rail" at_spi press "Eraser (E)" 5
sleep 0.3
expect "pressed again, its popover opens" at_spi press "Eraser (E)" 5
expect "it offers erasing whole strokes" at_spi shown "Erase whole strokes" 5
sleep 0.3
at_spi press "Erase whole strokes" 5
expect "and closes once it is chosen" at_spi gone "Erase whole strokes" 5
xdo mousemove --window "$WIN" 700 380 mousedown 1 mousemove --window "$WIN" 700 420 mousemove --window "$WIN" 700 460 \
    mousemove --window "$WIN" 700 500 mouseup 1
expect "the crossed stroke leaves boards.json, the page stays, no erase stroke" within 10 kinds_are 1 image
expect "the program closes" app_close 10
summary
