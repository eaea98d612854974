#!/bin/sh
# Crash consistency: the real program draws while autosave runs and is killed (SIGKILL) at a random
# moment; each round starts from the file the last one left. The file must always be a whole document
# the board accepts, never empty, never older than a save seen completed, and a temporary file left
# behind (or planted: junk, a link out of the folder) is ignored.
# Usage: crash.sh QUORVEL QUORVEL-TOOL  (ROUNDS=N for other than 100 rounds, LANES=N run side by side)
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
if [ "${E2E_INSIDE:-}" != crash ]; then
    WORK=$(mktemp -d)
    export E2E_INSIDE=crash
    trap 'rm -rf "$WORK"' EXIT
    # Two lanes, each with a display and a home of its own, share the rounds: a round mostly waits.
    rounds=${ROUNDS:-100} lanes=${LANES:-2}
    lane=1
    while [ $lane -le "$lanes" ]; do
        mkdir "$WORK/$lane"
        # No session bus: the document is not linked, so no keyring is asked.
        WORK="$WORK/$lane" LANE_ROUNDS=$(( (rounds + lanes - lane) / lanes )) DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus" \
            xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$APP" "$TOOL" >"$WORK/$lane/out" 2>&1 &
        echo $! >"$WORK/$lane/pid"
        lane=$((lane + 1))
        sleep 1  # xvfb-run -a picks a free display number, and two at once may pick the same
    done
    status=0
    lane=1
    while [ $lane -le "$lanes" ]; do
        wait "$(cat "$WORK/$lane/pid")" || status=1
        sed "s/^/lane $lane: /" "$WORK/$lane/out"
        lane=$((lane + 1))
    done
    [ $status = 0 ] && echo "crash: all $rounds rounds passed" || echo "crash: failed"
    exit $status
fi

. "$E2E_DIR/common.sh"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
rounds=$LANE_ROUNDS
use_home "$WORK/home"
outside="$WORK/outside.txt"
echo "not the notes" >"$outside"
junk="$WORK/junk.json"
printf '{"version":1,"pages":[' >"$junk"

random() { echo $(( $(od -An -N2 -tu2 /dev/urandom) % $1 )); }

# A document large enough that a save takes a while to write, so that kills land inside saves too.
document 2000 >"$DOC"
last=$(items "$DOC")   # items after the previous round
cut_short=0 planted=0
round=1
while [ $round -le "$rounds" ]; do
    problem=""
    case $((round % 6)) in
        2) rm -f "$DOC.tmp"; cp "$junk" "$DOC.tmp"; planted=$((planted + 1)) ;;   # an interrupted write
        4) rm -f "$DOC.tmp"; ln -s "$outside" "$DOC.tmp"; planted=$((planted + 1)) ;;   # a link out of the folder
    esac
    kill_after=$((300 + $(random 3701)))
    app_start "$WORK/round.log"
    START_AGAIN=""   # a program that could not connect to the display makes a round of its own
    # The kill is timed from the start, whatever the drawing below is doing.
    (sleep "$(printf '%d.%03d' $((kill_after / 1000)) $((kill_after % 1000)))"; kill -9 "$PID" 2>/dev/null) &
    killer=$!
    seen=$last
    n=0
    # Odd rounds draw faster than the autosave's quiet time (saves come from the 3 s limit), even
    # rounds slower (every stroke is saved 600 ms later).
    gap=0.2
    [ $((round % 2)) = 0 ] && gap=0.7
    app_window 5 2>/dev/null || true
    while kill -0 "$PID" 2>/dev/null; do
        [ -n "$WIN" ] && { stroke $((round + n)) 2>/dev/null || true; }
        n=$((n + 1))
        # Whatever is on disk now is a completed save: nothing later may be older.
        now=$(items "$DOC")
        if [ -n "$now" ]; then
            [ "$now" -ge "$seen" ] || problem="$problem; went from $seen to $now items while running"
            seen=$now
        fi
        sleep $gap
    done
    wait "$killer" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
    xdotool mouseup 1 2>/dev/null || true   # a stroke cut off by the kill leaves the button down

    if [ -e "$DOC" ]; then
        now=$(items "$DOC")
        if [ ! -s "$DOC" ]; then problem="$problem; boards.json is empty"
        elif [ -z "$now" ]; then problem="$problem; boards.json is not a whole document: $(head -c 200 "$DOC")"
        elif [ "$now" -lt "$seen" ]; then problem="$problem; $now items, fewer than the $seen saved before"
        fi
        [ -z "$now" ] || last=$now
    else
        problem="$problem; boards.json is gone"
    fi
    [ -f "$DOC.tmp" ] && [ ! -L "$DOC.tmp" ] && ! cmp -s "$DOC.tmp" "$junk" && cut_short=$((cut_short + 1))
    if [ "$(cat "$outside")" != "not the notes" ]; then
        problem="$problem; wrote through the link at boards.json.tmp"
        echo "not the notes" >"$outside"
    fi
    aside=$(ls "$DATA" | grep -E '\.(rejected|unreadable)' || true)
    [ -z "$aside" ] || problem="$problem; set the document aside: $aside"
    if [ -n "$problem" ]; then
        bad "round $round (killed after $kill_after ms)${problem}"
        sed 's/^/     /' "$WORK/round.log"
    fi
    round=$((round + 1))
done
echo "$rounds rounds, killed 0.3-4 s after start; $last items at the end; $cut_short ended beside the temporary file of a save cut short, $planted had junk or a link planted under that name"
# Else the rounds proved nothing; a few short ones may well save no stroke.
[ "$rounds" -lt 20 ] || [ "$last" -gt 2000 ] || bad "no stroke was ever saved"
[ "$failed" = 0 ] && ok "every round left a whole document no older than the last save"
summary
