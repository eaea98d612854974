#!/bin/sh
# Runs a command with a private D-Bus session and an unlocked GNOME keyring (Secret Service); with
# KEYRING_FRESH=1, a keyring that has not made any collection yet.
set -eu
exec dbus-run-session -- sh -c '
  export HOME=$(mktemp -d) XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  [ -n "${KEYRING_FRESH:-}" ] || eval "$(printf pw | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  eval "$(gnome-keyring-daemon --start --components=secrets)" >/dev/null
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  "$@"' sh "$@"
