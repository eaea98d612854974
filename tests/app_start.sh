#!/bin/sh
# Starts the real program in a virtual X display with a private keyring: the window must appear
# titled "Quorvel" and a first start must write boards.json with the default document.
# SHOT=path keeps a screenshot of the screen.
set -eu
app=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export APP="$app" WORK="$work" SHOT="${SHOT:-}"
exec "$here/with-keyring.sh" xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
  set -eu
  export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" QT_QPA_PLATFORM=xcb
  mkdir -p "$HOME"
  doc="$XDG_DATA_HOME/app.quorvel.board/boards.json"
  "$APP" >"$WORK/out.log" 2>&1 &
  pid=$!
  i=0
  until [ -s "$doc" ]; do
    i=$((i+1)); [ $i -lt 200 ] || { echo "FAIL: boards.json not written"; cat "$WORK/out.log"; kill $pid; exit 1; }
    sleep 0.05
  done
  window=$(xdotool search --sync --name "^Quorvel\$" | head -1)
  [ -n "$window" ] || { echo "FAIL: no window titled Quorvel"; kill $pid; exit 1; }
  sleep 0.5
  [ -z "$SHOT" ] || import -window root "$SHOT"
  grep -q "\"version\":1,\"theme\":\"light\",\"current\":0,\"pages\":\[{\"id\":\"[0-9a-z]\{12\}\",\"background\":\"plain\",\"items\":\[\]}\]}" "$doc" \
    || { echo "FAIL: unexpected document: $(cat "$doc")"; kill $pid; exit 1; }
  kill $pid; wait $pid || true
  echo "window $window titled Quorvel; boards.json written:"; cat "$doc"; echo
  echo "1 passed, 0 failed"
'
