#!/bin/sh
# The real program's first second at 3840 × 2160 in a virtual display, over a note of 10,000
# strokes (bench/strokes_document.py) in a scratch home: started twice, first over the note as the
# script writes it (the board writes it back in its own layout), then over the note as the board
# wrote it, which it leaves alone. For each start, start_bench's lines (see there) and whether the
# stored document was written.
#
#   sh bench/start_bench.sh build/release/bench/start_bench [strokes]
#
# START_BENCH_WM=openbox runs a window manager in the display, which maximises the window after it
# shows (its size comes with the manager's first configure), instead of the bench filling the screen.
set -eu
BENCH="$(readlink -f "$1")"
STROKES=${2:-10000}
shift; [ $# -gt 0 ] && shift
BENCH_DIR=$(dirname "$(readlink -f "$0")")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_CACHE_HOME="$WORK/home/.cache" XDG_RUNTIME_DIR="$WORK/run" QT_QPA_PLATFORM=xcb
DOC="$XDG_DATA_HOME/app.quorvel.board/boards.json"
mkdir -p "$(dirname "$DOC")" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
python3 "$BENCH_DIR/strokes_document.py" "$STROKES" >"$DOC"
for start in "over the script's layout" "over the board's own layout"; do
    touch -d '2020-01-01 00:00' "$DOC"
    before=$(stat -c %Y "$DOC")
    echo "start $start:"
    if [ -n "${START_BENCH_WM:-}" ]; then
        xvfb-run -a -s '-screen 0 3840x2160x24' sh -c '"$1" >/dev/null 2>&1 & sleep 1; shift; exec "$@"' wm "$START_BENCH_WM" "$BENCH" "$@" \
            2>"$WORK/err.log" | sed 's/^/  /'
    else
        xvfb-run -a -s '-screen 0 3840x2160x24' "$BENCH" "$@" 2>"$WORK/err.log" | sed 's/^/  /'
    fi
    [ "$(stat -c %Y "$DOC")" = "$before" ] && echo "  the stored document was left as it was" || echo "  the stored document was written"
done
