# Shared by the scripts that drive the real program in a virtual display (sourced, POSIX sh).
# Needs APP (the program), TOOL (quorvel-tool), WORK (a private folder) and DISPLAY.

E2E_DIR=${E2E_DIR:-$(dirname "$(readlink -f "$0")")}
failed=0
passed=0

ok() { echo "ok   $*"; passed=$((passed + 1)); }
bad() { echo "FAIL $*"; failed=$((failed + 1)); }
# expect DESCRIPTION COMMAND…: the command's success is the check.
expect() {
    what=$1
    shift
    if "$@"; then ok "$what"; else bad "$what"; fi
}
summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" = 0 ]
}

now_ms() { date +%s%3N; }

# use_home DIR: a private home whose data folder is $DATA, the document $DOC.
use_home() {
    export HOME="$1" XDG_DATA_HOME="$1/.local/share" XDG_CONFIG_HOME="$1/.config" XDG_CACHE_HOME="$1/.cache"
    export XDG_PICTURES_DIR="$1/Pictures"
    export DATA="$XDG_DATA_HOME/app.quorvel.board"
    export DOC="$DATA/boards.json"
    mkdir -p "$DATA"
}

# The X server drops now and then a connection made right after another one closed: an X client that
# could not connect is started again (xdo for xdotool; app_window for the program, through START_AGAIN).
xdo() {
    tries=1
    until xdotool "$@" 2>"$WORK/xdo.err"; do
        if ! grep -q "Can't open display" "$WORK/xdo.err" || [ $tries -ge 10 ]; then
            cat "$WORK/xdo.err" >&2
            return 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
}

# app_start LOG: starts the program; sets PID, STARTED and START_AGAIN.
app_start() {
    STARTED=$(now_ms)
    "$APP" >"$1" 2>&1 &
    PID=$!
    APP_LOG=$1
    START_AGAIN="app_start '$1'"
    SESSION=""
}

# within SECONDS COMMAND…: checks every 0.1 s until the command succeeds; false when time runs out.
within() {
    limit=$(( $(now_ms) + $1 * 1000 ))
    shift
    until "$@"; do
        [ "$(now_ms)" -lt "$limit" ] || return 1
        sleep 0.1
    done
}

# As root, folder and file modes stop nobody: app_start_watched runs the program as an unprivileged user
# then (RUN_AS), and the files it is given belong to that user (OWNER).
if [ "$(id -u)" = 0 ]; then
    RUN_AS="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    OWNER=$(id -u nobody):$(id -g nobody)
else
    RUN_AS=""
    OWNER=$(id -u):$(id -g)
fi

# app_start_watched DIR: starts the program as RUN_AS with its own session bus, beside a reader of its
# toasts about opening and saving notes (and those starting with E2E_TOAST, when set). The console
# goes to DIR/out.log (LOG), the toasts to DIR/toasts.txt (TOASTS); sets PID, STARTED, START_AGAIN,
# SESSION (the job to wait for) and RUN_DIR (where at_spi finds the session). HOME must be set.
app_start_watched() {
    dir=$1
    # A start again must watch the same toasts: E2E_TOAST is usually given for this call only.
    LOG="$dir/out.log" TOASTS="$dir/toasts.txt" APP_LOG="$dir/out.log"
    START_AGAIN="E2E_TOAST='${E2E_TOAST:-}' app_start_watched '$1'"
    RUN_DIR="$dir/run"
    mkdir -p "$dir/run"
    rm -f "$dir/run/pid" "$dir/run/bus"
    : >"$LOG"
    : >"$TOASTS"
    # The display's key, where the user can read it.
    cp "$XAUTHORITY" "$dir/run/Xauthority"
    chown -R "$OWNER" "$dir/run" "$LOG" "$TOASTS"
    chmod 700 "$dir/run"
    STARTED=$(now_ms)
    # The accessibility bus is reached through the session bus.
    $RUN_AS env XDG_RUNTIME_DIR="$dir/run" XAUTHORITY="$dir/run/Xauthority" E2E_TOAST="${E2E_TOAST:-}" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 \
        dbus-run-session -- sh -c '
        log=$1 toasts=$2 pidfile=$3 busfile=$4
        echo "$DBUS_SESSION_BUS_ADDRESS" >"$busfile"
        "$APP" >"$log" 2>&1 &
        app=$!
        echo $app >"$pidfile"
        /usr/bin/python3 "$E2E_DIR/toast_watch.py" "Couldn'"'"'t open your notes" "Couldn'"'"'t save your notes" "Notes saved" \
            ${E2E_TOAST:+"$E2E_TOAST"} >"$toasts" 2>&1 &
        watcher=$!
        wait $app
        status=$?
        kill $watcher 2>/dev/null
        exit $status' sh "$LOG" "$TOASTS" "$dir/run/pid" "$dir/run/bus" 2>"$dir/session.log" &
    SESSION=$!
    until [ -s "$dir/run/pid" ]; do sleep 0.05; done
    PID=$(cat "$dir/run/pid")
}

# at_spi COMMAND NAME [SECONDS]: atspi.py (see there) in the session of the program app_start_watched started.
at_spi() {
    $RUN_AS env DBUS_SESSION_BUS_ADDRESS="$(cat "$RUN_DIR/bus")" XDG_RUNTIME_DIR="$RUN_DIR" XAUTHORITY="$RUN_DIR/Xauthority" \
        /usr/bin/python3 "$E2E_DIR/atspi.py" "$@"
}

# skip_setup: a first start (or a document that could not be read) shows "Set up this board"; skips
# it as a teacher would, with "Skip for now".
skip_setup() { at_spi shown "Set up this board" 20 && at_spi press "Skip for now" 5; }

# toasts_seen TEXT: how many times a toast starting with TEXT (a pattern) appeared.
toasts_seen() { grep -c "^[0-9.]* $1" "$TOASTS" || true; }
toast_shown() { [ "$(toasts_seen "$1")" -ge 1 ]; }

# app_window [SECONDS]: waits for the program's window; sets WIN (empty when none came) and WINDOW_MS,
# the time since the start.
app_window() {
    limit=$(( $(now_ms) + ${1:-15} * 1000 ))
    WIN=""
    starts=1
    while [ -z "$WIN" ] && [ "$(now_ms)" -lt "$limit" ]; do
        if ! kill -0 "$PID" 2>/dev/null; then
            grep -q "could not connect to display" "$APP_LOG" && [ -n "${START_AGAIN:-}" ] && [ $starts -lt 5 ] || break
            echo "     (the program could not connect to the display; started again)"
            wait "$PID" 2>/dev/null || true
            starts=$((starts + 1))
            eval "$START_AGAIN"
        fi
        WIN=$(xdo search --onlyvisible --name '^Quorvel$' | head -1) || WIN=""
        [ -n "$WIN" ] || sleep 0.05
    done
    WINDOW_MS=$(( $(now_ms) - STARTED ))
    [ -n "$WIN" ]
}

# stroke N: one pen stroke on the board, away from the tool rail and the dock; N shifts it.
stroke() {
    x=$((500 + ($1 % 12) * 50))
    y=$((250 + ($1 % 7) * 60))
    xdo mousemove --window "$WIN" $x $y mousedown 1 \
        mousemove --window "$WIN" $((x + 15)) $((y + 8)) mousemove --window "$WIN" $((x + 40)) $((y + 20)) \
        mousemove --window "$WIN" $((x + 70)) $((y + 25)) mousemove --window "$WIN" $((x + 90)) $((y + 40)) mouseup 1
}

# app_close [SECONDS]: asks the window to close as a window manager would; true when the program
# then ends within SECONDS with status 0 (it is killed when it does not end). Sets ENDED_MS, the time
# it took, and STATUS.
app_close() {
    x11 close "$WIN"
    asked=$(now_ms)
    limit=$((asked + ${1:-10} * 1000))
    while kill -0 "$PID" 2>/dev/null && [ "$(now_ms)" -lt "$limit" ]; do sleep 0.05; done
    ENDED_MS=$(( $(now_ms) - asked ))
    if kill -0 "$PID" 2>/dev/null; then
        app_kill
        STATUS="still running"
        return 1
    fi
    STATUS=0
    wait "${SESSION:-$PID}" 2>/dev/null || STATUS=$?
    [ "$STATUS" = 0 ] || echo "     exit status $STATUS"
    [ "$STATUS" = 0 ]
}

app_kill() {
    kill -9 "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
}

x11() { /usr/bin/python3 "$E2E_DIR/x11.py" "$@"; }

# board_shown [SECONDS]: waits for the board (the window stays blank until the document is loaded);
# sets SHOWN_MS, the time since the start.
board_shown() {
    x11 wait-board "$WIN" "${1:-15}" || return 1
    SHOWN_MS=$(( $(now_ms) - STARTED ))
}

# items FILE: the number of items in a document the board accepts; nothing when it would not.
items() {
    "$TOOL" check "$1" 2>/dev/null | sed -n 's/^{"accepted":true,.*"items":\([0-9]*\).*/\1/p'
}

# has_items FILE AT-LEAST: FILE is a document the board accepts, of at least that many items.
has_items() {
    n=$(items "$1")
    [ -n "$n" ] && [ "$n" -ge "$2" ]
}

# A document of N pen strokes on one note, with a board link (LINK is the JSON of "board") or with the
# setup skipped.
document() {
    n=$1 link=${2:-}
    printf '{"version":1,"theme":"light","current":0,"pages":[{"id":"e2enote00001","background":"plain","items":['
    i=0
    while [ $i -lt "$n" ]; do
        [ $i = 0 ] || printf ','
        printf '{"id":"e2eitem%05d","kind":"pen","color":"#2563eb","size":6,"points":[[100,100,0.5],[160,140,0.5]]}' $i
        i=$((i + 1))
    done
    printf ']}]'
    # Unlinked, the setup a first start shows was skipped: the board is what these tests draw on.
    if [ -z "$link" ]; then printf ',"setupSkipped":true'; else printf ',"board":%s' "$link"; fi
    printf '}'
}
