#!/bin/sh
# The overview of all notes on the real program: the pager opens "All notes", a click on "Note 2" goes
# there and closes it, and Escape closes it again.
# Usage: overview.sh QUORVEL QUORVEL-TOOL
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != overview ]; then
    WORK=$(mktemp -d)
    chmod 755 "$WORK"
    export WORK E2E_INSIDE=overview
    trap 'rm -rf "$WORK"' EXIT
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
    exit $?
fi

. "$E2E_DIR/common.sh"
use_home "$WORK/home"
stroke_item='{"id":"e2eitem%s","kind":"pen","color":"#2563eb","size":6,"points":[[100,100,0.5],[160,140,0.5]]}'
printf '{"version":1,"theme":"light","current":0,"setupSkipped":true,"pages":[' >"$DOC"
for n in 1 2 3; do
    [ $n = 1 ] || printf ',' >>"$DOC"
    printf '{"id":"e2enote0000%s","background":"plain","items":[%s]}' $n "$(printf "$stroke_item" $n)" >>"$DOC"
done
printf ']}' >>"$DOC"
chown -R "$OWNER" "$WORK/home"

current() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["current"])' "$DOC" 2>/dev/null; }
stored_current() { [ "$(current)" = "$1" ]; }

app_start_watched "$WORK/app"
expect "the window opens" app_window 20
expect "the board shows" board_shown 20
expect "the pager opens the overview" at_spi press "Note 1 of 3" 10
expect "the overview is \"All notes\"" at_spi shown "All notes" 5
expect "it shows every note" at_spi shown "Note 3" 5
centre=$(at_spi centre "Note 2" 5)
xdo mousemove $centre click 1
expect "a click on \"Note 2\" closes it" at_spi gone "All notes" 5
expect "and goes to note 2" at_spi shown "Note 2 of 3" 5
expect "which is stored" within 5 stored_current 1
expect "the pager opens it again" at_spi press "Note 2 of 3" 5
expect "over the board" at_spi shown "All notes" 5
xdo key --window "$WIN" Escape
expect "Escape closes it" at_spi gone "All notes" 5
expect "the program closes" app_close 10
summary
