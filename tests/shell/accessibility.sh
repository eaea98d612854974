#!/bin/sh
# Drives the real program through the accessibility bus (AT-SPI), as a screen reader or an automation tool would:
# every control is found under its name and pressed that way.
set -eu
app=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export APP="$app" WORK="$work" HERE="$here"
exec "$here/../with-keyring.sh" xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
  set -eu
  export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" QT_QPA_PLATFORM=xcb
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 GTK_MODULES=
  mkdir -p "$HOME"
  "$APP" >"$WORK/out.log" 2>&1 &
  pid=$!
  status=0
  /usr/bin/python3 "$HERE/accessibility_drive.py" "$XDG_DATA_HOME/app.quorvel.board/boards.json" || status=$?
  kill $pid 2>/dev/null; wait $pid 2>/dev/null || true
  [ $status -eq 0 ] || { echo "--- program output"; cat "$WORK/out.log"; }
  exit $status
'
