#!/bin/sh
# Text typed on the real board as a teacher does: the text tool chosen by its name, a tap on the board,
# words typed on the keyboard, Escape; the note keeps them as a text item, the screen and the
# picture of the note show them, and the lesson's PDF holds them as text a PDF reader finds.
# Usage: text.sh QUORVEL QUORVEL-TOOL
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != text ]; then
    WORK=$(mktemp -d)
    chmod 755 "$WORK"
    export WORK E2E_INSIDE=text
    trap 'rm -rf "$WORK"' EXIT
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
    exit $?
fi

. "$E2E_DIR/common.sh"
use_home "$WORK/home"
document 0 >"$DOC"
chown -R "$OWNER" "$WORK/home"

# texts: the text items of the current note in the stored document, one a line.
texts() {
    python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
for item in doc["pages"][doc["current"]]["items"]:
    if item.get("kind") == "text": print(repr(item.get("text")))' "$DOC" 2>/dev/null
}
stored() { [ "$(texts)" = "$1" ]; }
# dark_pixels FILE [CROP]: how many pixels of the picture (or of its crop) are ink-dark.
dark_pixels() {
    convert "$1" ${2:+-crop "$2"} -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
inked() { [ "$(dark_pixels "$@")" -gt 200 ]; }
png_inked() {
    png=$(find "$HOME/Pictures" -name '*.png' 2>/dev/null | head -1)
    [ -n "$png" ] && inked "$png"
}
pdf_words() {
    pdf=$(find "$HOME/Pictures" -name '*.pdf' 2>/dev/null | head -1)
    [ -n "$pdf" ] && pdftotext "$pdf" - 2>/dev/null | tr -s ' \n' ' ' | grep -q "Leaves need light"
}

E2E_TOAST="Saved to" app_start_watched "$WORK/app"
expect "the window opens" app_window 20
expect "the board shows" board_shown 20

# A real click on the button, so that the tap on the board comes after it in the display's order.
at_spi centre "Text (T)" 10 >"$WORK/button" || true
expect "the text tool is in the rail by its name" [ -s "$WORK/button" ]
xdo mousemove $(cat "$WORK/button") click 1
xdo mousemove --window "$WIN" 800 400 click 1
xdo type --window "$WIN" --delay 15 "Leaves need light"
xdo key --window "$WIN" Return
xdo type --window "$WIN" --delay 15 "and water"
xdo key --window "$WIN" Escape
expect "the note keeps one text item with both lines" within 10 stored "'Leaves need light\\nand water'"

# The note holds nothing else, so dark pixels there are the text's.
import -window "$WIN" "$WORK/shot.png"
expect "the screen shows the text where it was typed" inked "$WORK/shot.png" 600x200+760+330
expect "the board is blank away from it" [ "$(dark_pixels "$WORK/shot.png" 400x200+760+600)" -eq 0 ]

expect "Save as image is in the dock" at_spi press "Save as image" 10
expect "the picture is saved" within 20 toast_shown "Saved to"
expect "the picture of the note shows the text" within 5 png_inked
expect "Save lesson as PDF is in the dock" at_spi press "Save lesson as PDF" 10
two_saved() { [ "$(toasts_seen "Saved to")" -ge 2 ]; }
expect "the lesson is saved" within 20 two_saved
expect "its PDF holds the words as text" within 5 pdf_words
expect "the program closes" app_close 10
summary
