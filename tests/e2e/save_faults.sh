#!/bin/sh
# Faults while the program runs: the data folder made read-only, the disk full, boards.json replaced by
# a folder. In each, nothing saved before is lost, the program keeps running and says so once (console
# and toast), retries, and after the fault is removed a later save holds every stroke, with "Notes saved".
# Usage: save_faults.sh QUORVEL QUORVEL-TOOL
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != faults ]; then
    WORK=$(mktemp -d)
    chmod 755 "$WORK"
    export WORK E2E_INSIDE=faults
    trap 'for m in "$WORK"/*/home/.local/share/app.quorvel.board; do umount "$m" 2>/dev/null || true; done; rm -rf "$WORK"' EXIT
    # A mount namespace of its own, where one can be made: the small file system goes with the test
    # however it ends.
    private=""
    [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null && private="unshare -m --propagation private"
    $private xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$APP" "$TOOL"
    exit $?
fi

. "$E2E_DIR/common.sh"
base=200

fault() {  # CASE on|off
    case $1-$2 in
        read-only-folder-on) chmod 555 "$DATA" ;;
        read-only-folder-off) chmod 755 "$DATA" ;;
        full-disk-on) dd if=/dev/zero of="$DATA/filler" bs=64k 2>/dev/null || true ;;
        full-disk-off) rm -f "$DATA/filler" ;;
        document-becomes-folder-on) mv "$DOC" "$HOME/before-the-fault.json" && mkdir "$DOC" ;;
        document-becomes-folder-off) rmdir "$DOC" ;;
    esac
}

# The file as the fault found it: whole and unchanged, or (the folder case) still the folder put there.
unchanged() {
    if [ "$1" = document-becomes-folder ]; then test -d "$DOC"; else test "$(items "$DOC")" = $((base + 1)); fi
}
# The console says "save failed" at every failed save.
failures_logged() { [ "$(grep -c "^save failed: " "$LOG")" -ge "$1" ]; }

# CASE, the error the fault must give
while read -r name error <&3; do
    echo "--- $name"
    dir="$WORK/$name"
    use_home "$dir/home"
    if [ "$name" = full-disk ] && ! mount -t tmpfs -o "size=2m,mode=0755,uid=${OWNER%:*},gid=${OWNER#*:}" tmpfs "$DATA" 2>"$dir/mount.err"; then
        echo "skip $name: no small file system could be mounted here ($(cat "$dir/mount.err"))"
        continue
    fi
    document $base >"$DOC"
    chown -R "$OWNER" "$dir"
    app_start_watched "$dir"
    if ! app_window 15 || ! board_shown 15; then
        bad "$name: the board shows"
        app_kill
        wait $SESSION || true
        cat "$LOG"
        continue
    fi
    stroke 1
    expect "$name: a stroke before the fault is saved" within 5 has_items "$DOC" $((base + 1))

    fault $name on
    stroke 2
    expect "$name: the failed save is reported on the console" within 5 failures_logged 1
    expect "$name: the console gives the reason ($error)" grep -q "^save failed: .*$error" "$LOG"
    expect "$name: a toast says \"Couldn't save your notes: …$error\"" within 3 toast_shown "Couldn't save your notes: .*$error"
    expect "$name: the save is retried while the fault lasts" within 8 failures_logged 2
    stroke 3
    expect "$name: a change during the fault tries again" within 5 failures_logged 3
    expect "$name: what was saved before the fault is still there" unchanged $name
    [ "$name" != full-disk ] || expect "$name: no half-written temporary file holds the last free space" test ! -e "$DOC.tmp"
    expect "$name: the program keeps running" kill -0 "$PID"

    fault $name off
    expect "$name: after the fault a later save holds every stroke" within 8 has_items "$DOC" $((base + 3))
    expect "$name: a toast says \"Notes saved\"" within 3 toast_shown "Notes saved"
    expect "$name: one failure toast for the whole failure" test "$(toasts_seen "Couldn't save")" = 1
    expect "$name: the program ends cleanly after its window closes" app_close 10
    expect "$name: the last file holds every stroke" test "$(items "$DOC")" = $((base + 3))
    sed -n 's/^\([0-9.]*\) \(.*\)/     toast at \1 s: \2/p' "$TOASTS"
    [ "$failed" = 0 ] || { echo "--- console"; cat "$LOG"; }
    [ "$name" != full-disk ] || umount "$DATA"
done 3<<'EOF'
read-only-folder Permission denied
full-disk No space left on device
document-becomes-folder Is a directory
EOF
summary
