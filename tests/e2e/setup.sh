#!/bin/sh
# The board setup and the minute's sync in the real program against the local class service, in a virtual
# display with a real keyring: a first start shows "Set up this board"; a key typed with spaces, Next,
# Standard and Division chosen, Finish: the board shows, boards.json holds the link without the key and
# the keyring holds the key; strokes reach the service at the next sync and leave the log; with the
# service down the log keeps growing and the console says "board sync will retry"; a service that trickles
# its answer makes the sync say so once the request's overall limit passes; a key the service then rejects
# brings the setup back, the logs kept. The program syncs once a minute; here every SYNC_MS (10 s) through
# the test entry's QUORVEL_TEST_SYNC_INTERVAL_MS, so this takes about a minute.
# SHOTS=DIR keeps screenshots of the setup's two stages there.
# Usage: setup.sh QUORVEL-LOCAL-SERVICE QUORVEL-TOOL
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != setup ]; then
    WORK=$(mktemp -d)
    export WORK E2E_INSIDE=setup SHOTS="${SHOTS:-}"
    trap 'rm -rf "$WORK"' EXIT
    xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$0" "$APP" "$TOOL" 2>"$WORK/session.log" || {
        status=$?
        echo "--- session"
        grep -v '^dbus-daemon' "$WORK/session.log" || true
        exit $status
    }
    exit 0
fi

. "$E2E_DIR/common.sh"
SERVICE_DIR="$E2E_DIR/../service"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
KEY=K-E2E-5150
TYPED="  $KEY  "

# A keyring of its own, unlocked, on this session's bus.
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$WORK/keyring"
daemon_env="HOME=$WORK/keyring XDG_DATA_HOME=$WORK/keyring/data"
eval "$(printf pw | env $daemon_env gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
eval "$(env $daemon_env gnome-keyring-daemon --start --components=secrets)" >/dev/null
use_home "$WORK/home"

# The service, on a port it keeps when it is started again.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null
PORT=0
# service_start [MODE]: MODE (see velko_test_service.py) from its first request, so no sync meets it otherwise.
service_start() {
    rm -f "$WORK/port"
    VELKO_PORT=$PORT VELKO_BEHAVE=${1:-normal} /usr/bin/python3 "$SERVICE_DIR/velko_test_service.py" "$WORK/cert.pem" "$WORK/key.pem" "$WORK/port" &
    SERVICE=$!
    within 10 test -s "$WORK/port"
    PORT=$(cat "$WORK/port")
}
service_start
trap 'kill $SERVICE 2>/dev/null || true' EXIT
SYNC_MS=10000
export QUORVEL_TEST_SERVICE="https://127.0.0.1:$PORT" QUORVEL_TEST_CA="$WORK/cert.pem" QUORVEL_TEST_REQUEST_LIMIT_MS=3000 \
    QUORVEL_TEST_SYNC_INTERVAL_MS=$SYNC_MS
# A sync is at most SYNC_MS away, and takes a few seconds at most.
NEXT_SYNC=$((SYNC_MS / 1000 + 10))
velko() { /usr/bin/python3 "$E2E_DIR/velko.py" "$QUORVEL_TEST_SERVICE" "$QUORVEL_TEST_CA" "$@"; }
received() { [ "$(velko count "$KEY" "$1")" -ge "$2" ]; }
uploaded() { [ "$(velko events "$KEY")" -ge "$1" ]; }
log_events() { velko log "$DOC" 2>/dev/null || echo -1; }
log_holds() { [ "$(log_events)" -ge "$1" ]; }
log_empty() { [ "$(log_events)" = 0 ]; }

spi() { /usr/bin/python3 "$E2E_DIR/atspi.py" "$@"; }
# click NAME: a real click in the middle of the control of that name.
click() {
    if ! where=$(spi centre "$1" 10); then
        bad "a control named \"$1\" to click"
        return 0
    fi
    xdo mousemove $where click 1
    sleep 0.3
}
# choose FIELD ENTRY: opens the choice field and picks the entry with the keyboard, as a teacher with one would.
choose() {
    click "$1"
    xdo type --delay 50 "$2"
    xdo key Return
    sleep 0.3
}
shot() { [ -z "$SHOTS" ] || { mkdir -p "$SHOTS" && import -window root "$SHOTS/$1.png"; }; }
console_says() { grep -qF -- "$1" "$WORK/app.log"; }
# The document's link, as "classId | label | schoolName | key" (key "-" when none).
link_of() {
    /usr/bin/python3 -c 'import json,sys; b=json.load(open(sys.argv[1])).get("board") or {}; print(b.get("classId"), "|", b.get("label"), "|", b.get("schoolName"), "|", b.get("key", "-"))' "$DOC" 2>/dev/null
}
linked_without_key() { [ "$(link_of)" = "70 | Standard 7 B | Test School | -" ]; }
key_stage_waits() { spi shown "Board key" 5 && ! spi enabled Next 1; }
keyring_holds() { /usr/bin/python3 "$E2E_DIR/keyring_secrets.py" app.quorvel.board | grep -qxF -- "$1"; }
unlinked() { ! grep -q '"board"' "$DOC" && ! grep -q '"setupSkipped":true' "$DOC"; }

app_start "$WORK/app.log"
if ! app_window 20; then
    bad "the window appears"
    cat "$WORK/app.log"
    summary
    exit 1
fi

# The key stage.
expect "a first start shows \"Set up this board\"" spi shown "Set up this board" 20
expect "the key field is there, Next is disabled" key_stage_waits
shot setup-key
click "Board key"
xdo type --delay 30 "$TYPED"
expect "a key typed with spaces enables Next" spi enabled Next 5
click Next

# The class stage.
expect "Next shows the class stage" spi shown Standard 20
expect "the class stage names the school" spi shown "Test School. Which class is in this room?" 5
shot setup-class
choose Standard 7
expect "the division can be chosen once the standard is" spi enabled Division 5
choose Division B
shot setup-class-chosen
expect "Finish is enabled once both are chosen" spi enabled Finish 5
click Finish
expect "Finish shows the board" board_shown 20
expect "the setup is gone" spi gone "Set up this board" 5

expect "the service was asked with the trimmed key" received /v2/board/me 1
expect "the board was linked on the service with the trimmed key" received /v2/board/link 1
expect "boards.json holds the link to Standard 7 B of Test School, without the key" within 5 linked_without_key
expect "the key is in no file of the home" sh -c "! grep -rqF -- '$KEY' '$HOME'"
expect "the keyring holds the trimmed key" within 5 keyring_holds "$KEY"
echo "     link: $(link_of)"

# Strokes wait in the log between syncs, reach the service at the next one and leave the log. The first
# stroke's upload shows when a sync ran: the next two are drawn just after it, a whole interval before the next.
stroke 1
expect "a stroke reaches the service at a sync" within $NEXT_SYNC uploaded 1
expect "and leaves the log" within 5 log_empty
synced=$(now_ms)
stroke 2
stroke 3
expect "strokes drawn between syncs wait in the log" within 5 log_holds 2
expect "and are not sent before the next sync ($(( $(now_ms) - synced )) ms after the last)" test "$(velko events "$KEY")" = 1
expect "the strokes reach the service at the next sync" within $NEXT_SYNC uploaded 3
expect "and leave the log" within 5 log_empty
echo "     uploaded $(velko events "$KEY") events $(( ($(now_ms) - STARTED) / 1000 )) s after start"

# With the service down the log keeps growing and the console says the sync will retry.
kill "$SERVICE"
wait "$SERVICE" 2>/dev/null || true
stroke 4
expect "a stroke with the service down waits in the log" within 5 log_holds 1
expect "the console says \"board sync will retry\" at the next sync" within $NEXT_SYNC console_says "board sync will retry"
stroke 5
expect "the log keeps growing" within 5 log_holds 2
grep -F "board sync will retry" "$WORK/app.log" | head -1 | sed 's/^/     console: /'

# The service back but trickling its answer, a byte every half second: the sync's request ends at its
# overall limit (3 s here), the console says the sync will retry, and the next sync runs.
service_start trickle
expect "a trickling answer ends the sync, which says it will retry" within $NEXT_SYNC \
    console_says "board sync will retry: the service did not finish answering within 3 s"
expect "the log stays" log_holds 2

# Then rejecting the key: the setup comes back at the next sync, the logs kept. Revoked before the
# trickle ends, so that no sync in between uploads them.
velko revoke "$KEY"
velko behave normal
expect "a rejected key brings the setup back" spi shown "Set up this board" $((NEXT_SYNC + 5))
expect "the document is unlinked and the setup not skipped" within 5 unlinked
expect "the logs stay" log_holds 2
expect "no file holds the key after the unlink" sh -c "! grep -rqF -- '$KEY' '$HOME'"

expect "the program ends cleanly after its window closes" app_close 10
if [ "$failed" != 0 ]; then
    echo "--- console"
    cat "$WORK/app.log"
fi
summary
