#!/bin/sh
# The board key with a real GNOME keyring in private D-Bus sessions: unlocked, locked, without a default
# collection, absent, no session bus. Each case starts the program on a linked board, draws as soon as
# the board shows, closes the window at once, and checks the strokes were saved and the key went where
# it belongs and nowhere else. A locked keyring, or one without a default collection, would answer only
# through the system's prompt: the board must never bring one up by itself.
# Usage: keyring.sh QUORVEL QUORVEL-TOOL
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != keyring ]; then
    WORK=$(mktemp -d)
    export WORK E2E_INSIDE=keyring
    trap 'rm -rf "$WORK"' EXIT
    # The keyring's prompter gets a display of its own: a prompt there waits for an answer that never
    # comes, and its pointer grab cannot take the board's strokes.
    xvfb-run -a -s "-screen 0 800x600x24" sh -c '
        export PROMPT_DISPLAY=$DISPLAY PROMPT_XAUTHORITY=$XAUTHORITY
        exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$APP" "$TOOL"' "$0"
    exit $?
fi

. "$E2E_DIR/common.sh"
export QT_QPA_PLATFORM=xcb
BUNDLE=app.quorvel.board
KEYRING_HOME="$WORK/keyring-home"
FRESH_KEYRING_HOME="$WORK/keyring-fresh"
mkdir -p "$KEYRING_HOME" "$FRESH_KEYRING_HOME"

# One case, run inside the D-Bus session the caller made. $1 name, $2 the document's board link,
# $3 the key that must not leak ("" for none), $4 an earlier case whose files it starts from. STROKES
# strokes are drawn (one when unset), a save apart; WHILE_RUNNING, when set, is then called with the
# name while the program still runs, and adds the strokes it draws to DRAWN. Leaves the program's log
# in $WORK/$1.log.
run_case() {
    name=$1 link=$2 key=$3 from=${4:-}
    echo "--- $name"
    use_home "$WORK/$name"
    if [ -n "$from" ]; then cp -a "$WORK/$from/." "$HOME/"; else document 2 "$link" >"$DOC"; fi
    before=$(items "$DOC")
    log="$WORK/$name.log"
    app_start "$log"
    if ! app_window 15; then bad "$name: the window appears"; app_kill; cat "$log"; return; fi
    # The load waits at most 1 s for the keyring (4 s leaves room for a slow machine); a load that
    # waited for the keyring itself would stay blank far longer.
    if board_shown 4; then
        ok "$name: the board shows (window after $WINDOW_MS ms of start, board after $SHOWN_MS ms)"
    else
        bad "$name: the board shows within 4 s of the window"
    fi
    DRAWN=0
    while [ $DRAWN -lt "${STROKES:-1}" ]; do
        [ $DRAWN = 0 ] || sleep 0.8  # past the autosave's 600 ms: each stroke is a save of its own
        stroke $((3 + DRAWN))
        DRAWN=$((DRAWN + 1))
    done
    [ -z "${WHILE_RUNNING:-}" ] || $WHILE_RUNNING "$name"
    closing=$(( $(now_ms) - STARTED ))
    expect "$name: the program ends cleanly after its window closes (closed $closing ms after start)" app_close 10
    echo "     ended $ENDED_MS ms after the close"
    expect "$name: the strokes drawn are saved ($before + $DRAWN items)" test "$(items "$DOC")" = $((before + DRAWN))
    expect "$name: the document keeps its board link without a key" \
        grep -q '"board":{"classId":3}}$' "$DOC"
    if [ -n "$key" ]; then
        leaked=$(grep -rlF -- "$key" "$HOME" | grep -vx "$DATA/board-key" || true)
        expect "$name: the key is in no file of the data folder or home${leaked:+ (found in $leaked)}" test -z "$leaked"
    fi
}

keyring_do() { /usr/bin/python3 "$E2E_DIR/keyring_secrets.py" "$@"; }
keyring_holds() { keyring_do $BUNDLE | grep -qxF -- "$1"; }
no_key_file() { test ! -e "$DATA/board-key"; }
log_says() { grep -qF -- "$2" "$WORK/$1.log"; }
key_file_private() { test "$(stat -c %a "$DATA/board-key")" = 600 && test "$(cat "$DATA/board-key")" = "$1"; }

# A keyring prompt: a prompter started by this session's bus, or any window on the prompter's display
# (the prompt itself has no name, only its class).
prompt_shown() {
    for p in $(pgrep -f gcr-prompter || true); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qF "$DBUS_SESSION_BUS_ADDRESS" && return 0
    done
    DISPLAY="$PROMPT_DISPLAY" XAUTHORITY="$PROMPT_XAUTHORITY" xdo search --onlyvisible --class . >/dev/null 2>&1
}
# no_prompt_for SECONDS: no prompt is seen at any moment of that time.
no_prompt_for() {
    limit=$(( $(now_ms) + $1 * 1000 ))
    while [ "$(now_ms)" -lt "$limit" ]; do
        prompt_shown && return 1
        sleep 0.2
    done
}

prompt_free() { expect "$1: no keyring prompt appears within 3 s of $DRAWN strokes" no_prompt_for 3; }
# holds_while_unlocked KEY: the locked keyring holds KEY (it is unlocked to look, and locked again).
holds_while_unlocked() {
    keyring_do unlock pw
    held=0
    keyring_holds "$1" || held=1
    keyring_do lock
    return $held
}

# While the program runs on a keyring that would answer only through a prompt (KEY, WHY): no prompt,
# the key kept in the file; then the keyring is opened without a prompt (OPEN, the helper's command)
# and the next stroke's save moves the key there.
prompt_free_then_open() {
    expect "$1: no keyring prompt appears within 3 s of $DRAWN strokes" no_prompt_for 3
    expect "$1: the key is in board-key, mode 0600" key_file_private "$KEY"
    expect "$1: the console says why the key is in the file" log_says "$1" "$WHY"
    keyring_do $OPEN
    stroke 11
    DRAWN=$((DRAWN + 1))
    expect "$1: once the keyring opens, the next save moves the key there and removes the file" within 5 no_key_file
    expect "$1: the keyring holds the key" keyring_holds "$KEY"
    expect "$1: still no keyring prompt" no_prompt_for 1
}

# Runs the rest of this script's arguments inside a D-Bus session with a GNOME keyring.
#   unlocked: unlocked with the password; locked: the stored login keyring left locked; nodefault: a
#   keyring that has never made a collection. A prompt would show on the prompter's display.
in_keyring() {
    state=$1
    shift
    home=$KEYRING_HOME
    [ "$state" = nodefault ] && home=$FRESH_KEYRING_HOME
    # Services the bus starts (the prompter) see the bus's environment, not the program's.
    env DISPLAY="$PROMPT_DISPLAY" XAUTHORITY="$PROMPT_XAUTHORITY" BOARD_DISPLAY="$DISPLAY" BOARD_XAUTHORITY="$XAUTHORITY" \
        STATE="$state" DAEMON_HOME="$home" dbus-run-session -- sh -c '
        set -eu
        XDG_RUNTIME_DIR=$(mktemp -d -p "$DAEMON_HOME")
        export XDG_RUNTIME_DIR
        daemon_env="HOME=$DAEMON_HOME XDG_DATA_HOME=$DAEMON_HOME/data"
        if [ "$STATE" = unlocked ]; then
            eval "$(printf pw | env $daemon_env gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
        fi
        eval "$(env $daemon_env gnome-keyring-daemon --start --components=secrets)" >/dev/null
        export DISPLAY="$BOARD_DISPLAY" XAUTHORITY="$BOARD_XAUTHORITY"
        "$@"' sh "$@" 2>>"$WORK/dbus.log"
}
export KEYRING_HOME FRESH_KEYRING_HOME PROMPT_DISPLAY PROMPT_XAUTHORITY

if [ "${E2E_CASES:-}" = "" ]; then
    # Each D-Bus session runs this script again for its own cases.
    for state in unlocked locked nodefault absent nobus moved; do
        case $state in
            unlocked | locked | nodefault) in_keyring $state env E2E_CASES=$state "$0" "$APP" "$TOOL" ;;
            moved) in_keyring unlocked env E2E_CASES=$state "$0" "$APP" "$TOOL" ;;
            absent)
                # A bus that can start nothing: no Secret Service can ever appear on it.
                mkdir -p "$WORK/no-services"
                sed "s|@SERVICES@|$WORK/no-services|" "$E2E_DIR/session-without-services.conf" >"$WORK/bus.conf"
                dbus-run-session --config-file="$WORK/bus.conf" -- env E2E_CASES=$state "$0" "$APP" "$TOOL" 2>>"$WORK/dbus.log" ;;
            nobus) env DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus" E2E_CASES=$state "$0" "$APP" "$TOOL" ;;
        esac || failed=$((failed + 1))
    done
    [ "$failed" = 0 ] && { echo "all keyring cases passed"; exit 0; }
    echo "$failed keyring session(s) failed; the sessions' error output:"
    cat "$WORK/dbus.log"
    exit 1
fi

case $E2E_CASES in
unlocked)
    # A key still in the file moves into the keyring at the next save.
    run_case unlocked-key-in-file '{"key":"K-e2e-unlocked-7f3a","classId":3}' K-e2e-unlocked-7f3a
    expect "unlocked-key-in-file: the keyring holds the key" keyring_holds K-e2e-unlocked-7f3a
    expect "unlocked-key-in-file: no key file beside the document" no_key_file
    # The next start reads it from there.
    run_case unlocked-key-in-keyring '' K-e2e-unlocked-7f3a unlocked-key-in-file
    expect "unlocked-key-in-keyring: the keyring still holds the key" keyring_holds K-e2e-unlocked-7f3a
    expect "unlocked-key-in-keyring: the console reports no keyring trouble" sh -c "! grep -q 'credential store\|board key' '$WORK/unlocked-key-in-keyring.log'"
    ;;
locked)
    expect "locked: the default collection is locked" test "$(keyring_do state)" = locked
    # The key sits in the locked keyring: the board shows and draws without it, and asks nothing.
    STROKES=3 WHILE_RUNNING=prompt_free run_case locked-key-in-keyring '{"classId":3}' K-e2e-unlocked-7f3a
    expect "locked-key-in-keyring: the keyring still holds the key" holds_while_unlocked K-e2e-unlocked-7f3a
    # A new key waits in the file until the keyring opens.
    KEY=K-e2e-locked-51c9 WHY="the keyring is locked" OPEN="unlock pw" STROKES=3 WHILE_RUNNING=prompt_free_then_open \
        run_case locked-key-in-file '{"key":"K-e2e-locked-51c9","classId":3}' K-e2e-locked-51c9
    ;;
nodefault)
    expect "nodefault: the keyring has no default collection" test "$(keyring_do state)" = none
    KEY=K-e2e-nodefault-c40e WHY="the keyring has no default collection" OPEN="create pw" STROKES=3 WHILE_RUNNING=prompt_free_then_open \
        run_case nodefault-key-in-file '{"key":"K-e2e-nodefault-c40e","classId":3}' K-e2e-nodefault-c40e
    ;;
absent | nobus)
    key=K-e2e-$E2E_CASES-93d1
    run_case $E2E_CASES-key-in-file "{\"key\":\"$key\",\"classId\":3}" $key
    expect "$E2E_CASES-key-in-file: the key is in board-key, mode 0600" key_file_private $key
    expect "$E2E_CASES-key-in-file: the console names the key file" log_says $E2E_CASES-key-in-file "$DATA/board-key"
    run_case $E2E_CASES-key-in-key-file '' $key $E2E_CASES-key-in-file
    expect "$E2E_CASES-key-in-key-file: the key stays in board-key" key_file_private $key
    ;;
moved)
    # The locked start put its new key into the keyring once it opened.
    expect "the keyring holds the key of the locked start" keyring_holds K-e2e-locked-51c9
    # A key kept in the file while there was no keyring moves into one once there is.
    run_case moved-key-file-to-keyring '' K-e2e-absent-93d1 absent-key-in-key-file
    expect "moved-key-file-to-keyring: the keyring holds the key" keyring_holds K-e2e-absent-93d1
    expect "moved-key-file-to-keyring: the key file is gone" no_key_file
    ;;
esac
summary
