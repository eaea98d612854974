#!/bin/sh
# The board key with a real GNOME keyring in private D-Bus sessions: unlocked, absent, locked behind a
# prompt nobody answers, and refusing. Each case starts the program on a linked board, draws a stroke
# as soon as the board shows, closes the window at once, and checks the stroke was saved and the key
# went where it belongs and nowhere else.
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
mkdir -p "$KEYRING_HOME"

# One case, run inside the D-Bus session the caller made. $1 name, $2 the document's board link,
# $3 the key that must not leak ("" for none), $4 an earlier case whose files it starts from.
# Leaves the program's log in $WORK/$1.log.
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
    stroke 3
    closing=$(( $(now_ms) - STARTED ))
    expect "$name: the program ends cleanly after its window closes (closed $closing ms after start)" app_close 10
    echo "     ended $ENDED_MS ms after the close"
    expect "$name: the stroke drawn is saved ($before + 1 items)" test "$(items "$DOC")" = $((before + 1))
    expect "$name: the document keeps its board link without a key" \
        grep -q '"board":{"classId":3}}$' "$DOC"
    if [ -n "$key" ]; then
        leaked=$(grep -rlF -- "$key" "$HOME" | grep -vx "$DATA/board-key" || true)
        expect "$name: the key is in no file of the data folder or home${leaked:+ (found in $leaked)}" test -z "$leaked"
    fi
}

keyring_holds() { /usr/bin/python3 "$E2E_DIR/keyring_secrets.py" $BUNDLE | grep -qxF -- "$1"; }
no_key_file() { test ! -e "$DATA/board-key"; }
log_says() { grep -qF -- "$2" "$WORK/$1.log"; }
prompt_waiting() (
    export DISPLAY="$PROMPT_DISPLAY" XAUTHORITY="$PROMPT_XAUTHORITY"
    xdo search --name "^Unlock" >/dev/null
)
key_file_private() { test "$(stat -c %a "$DATA/board-key")" = 600 && test "$(cat "$DATA/board-key")" = "$1"; }

# Runs the rest of this script's arguments inside a D-Bus session with a GNOME keyring.
#   unlocked: unlocked with the password; locked: the stored login keyring left locked, its unlock
#   prompt shown on the prompter's display; refusing: locked, and its prompter cannot open any display.
in_keyring() {
    state=$1
    shift
    prompter_display=$PROMPT_DISPLAY
    [ "$state" = refusing ] && prompter_display=""
    # Services the bus starts (the prompter) see the bus's environment, not the program's.
    env DISPLAY="$prompter_display" XAUTHORITY="$PROMPT_XAUTHORITY" BOARD_DISPLAY="$DISPLAY" BOARD_XAUTHORITY="$XAUTHORITY" \
        STATE="$state" dbus-run-session -- sh -c '
        set -eu
        XDG_RUNTIME_DIR=$(mktemp -d -p "$KEYRING_HOME")
        export XDG_RUNTIME_DIR
        daemon_env="HOME=$KEYRING_HOME XDG_DATA_HOME=$KEYRING_HOME/data"
        if [ "$STATE" = unlocked ]; then
            eval "$(printf pw | env $daemon_env gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
        fi
        eval "$(env $daemon_env gnome-keyring-daemon --start --components=secrets)" >/dev/null
        export DISPLAY="$BOARD_DISPLAY" XAUTHORITY="$BOARD_XAUTHORITY"
        "$@"' sh "$@" 2>>"$WORK/dbus.log"
}
export KEYRING_HOME PROMPT_DISPLAY PROMPT_XAUTHORITY

if [ "${E2E_CASES:-}" = "" ]; then
    # Each D-Bus session runs this script again for its own cases.
    for state in unlocked locked refusing absent nobus moved; do
        case $state in
            unlocked | locked | refusing) in_keyring $state env E2E_CASES=$state "$0" "$APP" "$TOOL" ;;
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
    # The keyring holds the key but is locked; reading it shows an unlock prompt nobody answers.
    run_case locked-key-in-keyring '{"classId":3}' K-e2e-unlocked-7f3a
    expect "locked-key-in-keyring: the unlock prompt is still waiting" prompt_waiting
    # A new key cannot be stored in a locked keyring: it is never written in the clear instead.
    run_case locked-key-in-file '{"key":"K-e2e-locked-51c9","classId":3}' K-e2e-locked-51c9
    expect "locked-key-in-file: no key file beside the document" no_key_file
    # The prompt really held the keyring's answer back: a refusal would have been reported.
    expect "locked-key-in-file: the keyring never answered" sh -c "! grep -q 'credential store' '$WORK/locked-key-in-file.log'"
    ;;
refusing)
    run_case refusing-key-in-keyring '{"classId":3}' K-e2e-unlocked-7f3a
    run_case refusing-key-in-file '{"key":"K-e2e-refused-0b2e","classId":3}' K-e2e-refused-0b2e
    expect "refusing-key-in-file: no key file beside the document" no_key_file
    expect "refusing-key-in-file: the console says the key is kept in memory" \
        log_says refusing-key-in-file "(the board key is kept in memory and stored at the next save)"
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
    # Neither the locked nor the refusing keyring made the program forget the key it held.
    expect "the keyring still holds the first key after the locked and refusing starts" keyring_holds K-e2e-unlocked-7f3a
    # A key kept in the file while there was no keyring moves into one once there is.
    run_case moved-key-file-to-keyring '' K-e2e-absent-93d1 absent-key-in-key-file
    expect "moved-key-file-to-keyring: the keyring holds the key" keyring_holds K-e2e-absent-93d1
    expect "moved-key-file-to-keyring: the key file is gone" no_key_file
    ;;
esac
summary
