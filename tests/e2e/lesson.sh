#!/bin/sh
# A lesson carried to another board as a teacher does: "Save lesson" writes the notes to a folder chosen in
# its dialog (a USB stick's stands in), without the change logs or deleted notes; Insert takes that file
# back as new notes after the current one. A damaged lesson file is refused by name and changes nothing;
# a stick too full for the lesson is reported, and leaves no file behind.
# Usage: lesson.sh QUORVEL QUORVEL-TOOL
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != lesson ]; then
    WORK=$(mktemp -d)
    chmod 755 "$WORK"
    export WORK E2E_INSIDE=lesson
    trap 'umount "$WORK/full" 2>/dev/null || true; rm -rf "$WORK"' EXIT
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
    exit $?
fi

. "$E2E_DIR/common.sh"
use_home "$WORK/home"
mkdir -p "$HOME/Documents" "$WORK/stick" "$WORK/full"
# Two notes, the second current: 300 strokes and 1, a change log on each, a note deleted while linked.
python3 - "$DOC" <<'PY'
import json, sys
def pen(n):
    return {"id": "item%08d" % n, "kind": "pen", "color": "#2563eb", "size": 6, "points": [[100 + n, 100, 0.5], [160 + n, 140, 0.5]]}
log = [{"t": 1765000000000, "add": [pen(99999)], "del": ["gone00000001"]}]
doc = {"version": 1, "theme": "light", "current": 1, "setupSkipped": True,
       "pages": [{"id": "noteA0000001", "background": "grid", "items": [pen(i) for i in range(300)], "log": log},
                 {"id": "noteB0000001", "background": "lines", "items": [pen(1000)], "log": log}],
       "deleted": [{"id": "noteD0000001", "background": "plain", "items": [], "log": log}]}
json.dump(doc, open(sys.argv[1], "w"), separators=(",", ":"))
PY
printf '{"version":1,"pages":[{"id":"a","items":[{"kind":"pen"' >"$WORK/broken.quorvel"
full=""
if mount -t tmpfs -o "size=16k,mode=0755,uid=${OWNER%:*},gid=${OWNER#*:}" tmpfs "$WORK/full" 2>/dev/null; then full=yes; fi
chown -R "$OWNER" "$WORK/home" "$WORK/stick" "$WORK/broken.quorvel"

# notes: "@current" and each note's background and item count, e.g. "@1 grid:300 lines:1".
notes() {
    python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
print("@%d" % doc["current"], " ".join("%s:%d" % (p["background"], len(p["items"])) for p in doc["pages"]))' "$1" 2>/dev/null
}
stored() { [ "$(notes "$DOC")" = "$1" ]; }

# choose TITLE PATH: the dock's dialog TITLE is open; PATH typed into its name field, as a teacher would.
choose() {
    within 10 sh -c "xdotool search --onlyvisible --name '^$1\$' >/dev/null" || return 1
    sleep 0.5
    xdo key ctrl+a
    xdo type --delay 10 "$2"
    xdo key Return
}

E2E_TOAST="Added |Saved to |Couldn't save the lesson|broken.quorvel" app_start_watched "$WORK/app"
expect "the window opens" app_window 20
expect "the board shows" board_shown 20

# 1. Save lesson into the stick's folder.
expect "Save lesson is in the dock" at_spi press "Save lesson" 10
expect "its dialog takes a path" choose "Save lesson" "$WORK/stick/week3"
expect "the lesson file is written" within 10 test -s "$WORK/stick/week3.quorvel"
expect "the toast says where" within 5 toast_shown "Saved to $WORK/stick/week3.quorvel"
expect "it holds both notes in order" [ "$(notes "$WORK/stick/week3.quorvel")" = "@0 grid:300 lines:1" ]
expect "and no change log, deleted note or board setting" python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
sys.exit(0 if set(doc) == {"version", "theme", "current", "pages"} and not any("log" in p for p in doc["pages"]) else 1)' \
    "$WORK/stick/week3.quorvel"

# 2. Insert it: its notes after the current one, the first of them shown, with ids of their own.
expect "Insert picture or PDF is in the dock" at_spi press "Insert picture or PDF" 10
expect "the Insert dialog takes the lesson" choose "Insert picture or PDF" "$WORK/stick/week3.quorvel"
expect "the lesson's notes follow the current note" within 15 stored "@2 grid:300 lines:1 grid:300 lines:1"
expect "the toast tells how many notes came" within 5 toast_shown "Added 2 notes from week3.quorvel"
expect "with new ids, and the board's own logs and deleted note as they were" python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
p = doc["pages"]
ids = [n["id"] for n in p] + [i["id"] for n in p for i in n["items"]]
fresh = p[2:4]
ok = len(ids) == len(set(ids)) and all("log" not in n for n in fresh) and "log" in p[0] and "log" in p[1]
ok = ok and [i["points"] for i in fresh[0]["items"]] == [i["points"] for i in p[0]["items"]] and len(doc["deleted"]) == 1
sys.exit(0 if ok else 1)' "$DOC"

# 3. A damaged lesson file: refused by name, nothing changes.
before=$(md5sum <"$DOC")
at_spi press "Insert picture or PDF" 10
expect "a damaged lesson is offered" choose "Insert picture or PDF" "$WORK/broken.quorvel"
expect "and refused by name" within 10 toast_shown "broken.quorvel is not a Quorvel lesson"
sleep 1
expect "and changes nothing" [ "$(md5sum <"$DOC")" = "$before" ]

# 4. A stick without room for the lesson: told, and no file, whole or half, is left.
if [ -n "$full" ]; then
    at_spi press "Save lesson" 10
    expect "the full stick is chosen" choose "Save lesson" "$WORK/full/week3"
    expect "the full stick is reported" within 10 toast_shown "Couldn't save the lesson: "
    expect "and holds no lesson" [ -z "$(ls -A "$WORK/full")" ]
else
    echo "skip the full stick: tmpfs cannot be mounted here"
fi

expect "the program closes" app_close 10
summary
