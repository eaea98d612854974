#!/bin/sh
# A bad boards.json at start: the program still starts, keeps what was there beside it untouched
# (boards.json.rejected when it could be read, .unreadable when it could not), and saves a stroke drawn
# then. A file it can neither read nor move is never saved over, until it can be moved.
# Usage: start_faults.sh QUORVEL QUORVEL-TOOL
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != start ]; then
    WORK=$(mktemp -d)
    chmod 755 "$WORK"
    export WORK E2E_INSIDE=start
    trap 'chmod -R u+rwx "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$APP" "$TOOL"
    exit $?
fi

. "$E2E_DIR/common.sh"
checksum() { md5sum <"$1" | cut -d' ' -f1; }

# Puts the case's boards.json (and what else it needs) in place; owned by the program's user unless said.
prepare() {
    case $1 in
        folder) mkdir "$DOC" && echo "a teacher's file" >"$DOC/inside.txt" ;;
        empty) : >"$DOC" ;;
        not-utf8) printf '{"version":1,"pages":[{"id":"\377\376","background":"plain","items":[]}]}' >"$DOC" ;;
        random-50mb) head -c 52428800 /dev/urandom >"$DOC" ;;
        text-50mb) head -c 39321600 /dev/urandom | base64 -w 76 >"$DOC" ;;
        not-a-board) printf '{"version":2,"pages":[]}' >"$DOC" ;;
        truncated) document 5 | head -c 300 >"$DOC" ;;
        rejected-before) echo "kept at an earlier start" >"$DOC.rejected" && printf 'not json' >"$DOC" ;;
        no-access) document 4 >"$DOC" ;;
        locked-in) document 4 >"$DOC" ;;
    esac
}
# After the files are given to the program's user.
restrict() {
    case $1 in
        no-access) chmod 000 "$DOC" ;;
        # Root's file, unreadable, in a sticky folder of root's: the program may create files there
        # but can neither read boards.json nor move it.
        locked-in) chown -R 0:0 "$DATA" && chmod 1777 "$DATA" && chmod 000 "$DOC" ;;
    esac
}

# CASE, where the old file must be kept at start (- for nowhere), whether the "Couldn't open your
# notes" toast must be shown (yes, no, - for either)
while read -r name aside toast <&3; do
    echo "--- $name"
    if [ "$name" = locked-in ] && [ "$(id -u)" != 0 ]; then
        echo "skip $name: needs root to give the files to another user"
        continue
    fi
    dir="$WORK/$name"
    use_home "$dir/home"
    prepare $name
    if [ -d "$DOC" ]; then before=$(checksum "$DOC/inside.txt"); else before=$(checksum "$DOC"); fi
    chown -R "$OWNER" "$dir"
    restrict $name
    app_start_watched "$dir"
    # Whatever could not be read, the board starts afresh: with its setup screen, which is skipped.
    if app_window 20 && skip_setup && board_shown 20; then
        ok "$name: the program starts with the setup, skipped (board after $SHOWN_MS ms)"
    else
        bad "$name: the program starts (window: ${WIN:-none} after $WINDOW_MS ms; running: $(kill -0 "$PID" 2>/dev/null && echo yes || echo no))"
        app_kill
        wait $SESSION 2>/dev/null || true
        cat "$LOG"
        continue
    fi
    case $aside in
        rejected | rejected-2)
            expect "$name: the old file is kept as boards.json.$aside, unchanged" test "$(checksum "$DOC.$aside" 2>/dev/null)" = "$before" ;;
        unreadable)
            if [ "$name" = folder ]; then
                expect "$name: the folder is kept as boards.json.unreadable with what it held" \
                    test "$(checksum "$DOC.unreadable/inside.txt" 2>/dev/null)" = "$before"
            else
                chmod u+r "$DOC.unreadable" 2>/dev/null || true
                expect "$name: the old file is kept as boards.json.unreadable, unchanged" test "$(checksum "$DOC.unreadable" 2>/dev/null)" = "$before"
            fi ;;
        -) expect "$name: nothing is set aside" test -z "$(ls "$DATA" | grep -v '^boards.json$')" ;;
    esac
    [ "$name" != rejected-before ] || expect "$name: the file kept earlier stays as it was" \
        test "$(cat "$DOC.rejected")" = "kept at an earlier start"

    stroke 1
    if [ "$name" = locked-in ]; then
        # Its toast gives way to the failed save's at once, too soon to be read reliably here.
        expect "$name: the console says the file cannot be opened and nothing will be saved over it" \
            grep -q "^load failed: .*Permission denied; nothing will be saved over it" "$LOG"
        expect "$name: the save is refused, the console says why" within 5 grep -qF "could not be read and is not replaced" "$LOG"
        sleep 0.5
        expect "$name: boards.json is not saved over" test "$(checksum "$DOC")" = "$before"
        expect "$name: the program keeps running" kill -0 "$PID"
        # Once the file can be moved, the next save moves it aside first.
        chmod 0777 "$DATA"
        stroke 2
        expect "$name: once it can be moved, the next save moves it aside" within 5 test -e "$DOC.unreadable"
        expect "$name: and keeps it unchanged" test "$(checksum "$DOC.unreadable")" = "$before"
        expect "$name: and holds both strokes" within 5 has_items "$DOC" 2
        expect "$name: a toast says \"Notes saved\"" within 3 toast_shown "Notes saved"
    else
        expect "$name: a stroke drawn then is saved" within 5 has_items "$DOC" 1
    fi
    case $toast in
        yes) expect "$name: a toast says \"Couldn't open your notes: …\"" test "$(toasts_seen "Couldn't open your notes: ")" -ge 1 ;;
        no) expect "$name: no toast says \"Couldn't open your notes\"" \
                test "$(toasts_seen "Couldn't open your notes")" = 0 -a -n "$(grep '^# on the accessibility bus' "$TOASTS")" ;;
    esac
    expect "$name: the program ends cleanly after its window closes" app_close 10
    sed -n 's/^\([0-9.]*\) \(.*\)/     toast at \1 s: \2/p' "$TOASTS"
    if [ "$failed" = 0 ]; then rm -rf "$dir"; else echo "--- console"; cat "$LOG"; fi
done 3<<'EOF'
folder unreadable yes
empty - no
not-utf8 rejected -
random-50mb rejected -
text-50mb rejected -
not-a-board rejected -
truncated rejected -
rejected-before rejected-2 -
no-access unreadable yes
locked-in - -
EOF
summary
