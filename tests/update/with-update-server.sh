#!/bin/sh
# Runs a command beside a local HTTPS update server for the host "updates.velko.app", whose certificate
# comes from a CA made now and trusted only by the command (QUORVEL_TEST_UPDATE_CA), never by the machine.
# The certificate also names evil.example, so that a redirect there would be answered, not stopped by TLS.
# The command gets QUORVEL_TEST_UPDATE_PORT, and QUORVEL_TEST_UPDATE_DIR, the folder the server serves
# under /files/ (see update_server.py). The name resolves nowhere: the client connects to 127.0.0.1.
set -eu
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/files"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quorvel test CA" -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=updates.velko.app" -keyout "$work/key.pem" -out "$work/req.pem" 2>/dev/null
printf 'subjectAltName=DNS:updates.velko.app,DNS:evil.example\n' > "$work/ext"
openssl x509 -req -in "$work/req.pem" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
    -extfile "$work/ext" -out "$work/cert.pem" 2>/dev/null
python3 "$here/update_server.py" "$work/cert.pem" "$work/key.pem" "$work/files" "$work/port" &
server=$!
i=0
until [ -s "$work/port" ]; do
    i=$((i+1)); [ $i -lt 200 ] || { echo "the update server did not start"; exit 1; }
    sleep 0.05
done
export QUORVEL_TEST_UPDATE_PORT="$(cat "$work/port")" QUORVEL_TEST_UPDATE_CA="$work/ca.pem" QUORVEL_TEST_UPDATE_DIR="$work/files"
"$@"
