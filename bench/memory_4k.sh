#!/bin/sh
# Prints the resident memory of the real program at 3840 × 2160 in a virtual display: a note of
# 10,000 strokes opened, then 10 s idle (VmRSS, and the peak VmHWM, from /proc).
# With --draw, a document of two notes (12,000 and 10,000 strokes): opened, a stroke drawn, a switch
# to the other note and back, then 10 s idle; the peak is the figure to read.
#
#   xvfb-run -a -s '-screen 0 3840x2160x24' sh bench/memory_4k.sh build/release/quorvel [--draw]
set -eu
export APP="$(readlink -f "$1")"
MODE=${2:-}
BENCH_DIR=$(dirname "$(readlink -f "$0")")
export E2E_DIR="$BENCH_DIR/../tests/e2e"
WORK=$(mktemp -d)
chmod 755 "$WORK"
trap 'kill -9 "$PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
. "$E2E_DIR/common.sh"
use_home "$WORK/home"
if [ "$MODE" = --draw ]; then
    python3 "$BENCH_DIR/strokes_document.py" 12000 10000 >"$DOC"
else
    python3 "$BENCH_DIR/strokes_document.py" 10000 >"$DOC"
fi

status() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$PID/status"; }
mib() { echo $(( $1 / 1024 )); }

chown -R "$OWNER" "$WORK/home"
app_start_watched "$WORK"
app_window 30 || { echo "no window"; cat "$LOG"; exit 1; }
xdo windowsize --sync "$WIN" 3840 2160 >/dev/null 2>&1 || true
board_shown 60 || { echo "the board was not shown"; exit 1; }
if [ "$MODE" = --draw ]; then
    sleep 5
    stroke 1
    sleep 2
    at_spi press "Next note" 5
    sleep 5
    at_spi press "Previous note" 5
fi
sleep 10
geometry=$(xdotool getwindowgeometry "$WIN" | sed -n 's/.*Geometry: //p')
echo "window $geometry${MODE:+, $MODE}: VmRSS $(mib "$(status VmRSS)") MiB, VmHWM $(mib "$(status VmHWM)") MiB after 10 s idle"
