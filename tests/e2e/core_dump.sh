#!/bin/sh
# A crash of the real program leaves no core file (which would hold the board key and the notes): the
# program marks itself not dumpable as it starts. Seen from outside: /proc/PID belongs to root while the
# program runs as another user; and, where this machine writes core files at all (a dumpable control
# process shows whether), no core file after the program is killed with SIGSEGV.
# Usage: core_dump.sh QUORVEL QUORVEL-TOOL
set -eu
export APP="$(readlink -f "$1")" TOOL="$(readlink -f "$2")" E2E_DIR="$(dirname "$(readlink -f "$0")")"
WORK=$(mktemp -d)
export WORK
trap 'rm -rf "$WORK"' EXIT
. "$E2E_DIR/common.sh"

chmod 711 "$WORK"  # the user it runs as reaches its folders inside
use_home "$WORK/home"
mkdir -p "$WORK/cwd" "$WORK/run"
chmod 700 "$WORK/run"
chown -R "$OWNER" "$WORK/home" "$WORK/cwd" "$WORK/run"
cd "$WORK/cwd"
ulimit -c unlimited 2>/dev/null || true

# Whether a crash of a dumpable process of that user leaves a core file here.
$RUN_AS sh -c 'kill -SEGV $$' 2>/dev/null || true
cores_written=no
if ls | grep -q '^core'; then cores_written=yes; fi
rm -f core*

# No session bus: nothing but the program's own start is tested here.
$RUN_AS env HOME="$HOME" XDG_DATA_HOME="$XDG_DATA_HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_CACHE_HOME="$XDG_CACHE_HOME" \
    XDG_RUNTIME_DIR="$WORK/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus" QT_QPA_PLATFORM=offscreen \
    "$APP" >"$WORK/out.log" 2>&1 &
PID=$!
# A first start writes the default document: by then the program is well past its start.
if ! within 20 test -s "$DOC"; then
    bad "the program starts and writes its first document"
    cat "$WORK/out.log"
    app_kill
    summary
    exit 1
fi
user=$(stat -c %u "/proc/$PID/status")
expect "the running program is not dumpable: /proc/$PID belongs to root, not to user ${OWNER%%:*} it runs as (owner $user)" \
    test "$user" = 0
kill -SEGV "$PID"
wait "$PID" 2>/dev/null || true
if [ $cores_written = yes ]; then
    expect "a crash of the program leaves no core file (a dumpable process's crash left one here)" sh -c '! ls | grep -q "^core"'
else
    echo "     this machine writes no core files for that user here: only the /proc check applies"
fi
summary
