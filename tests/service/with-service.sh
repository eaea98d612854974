#!/bin/sh
# Runs a command beside a local HTTPS class service whose certificate is made now and trusted only
# by the command (QUORVEL_TEST_CA), never by the machine. QUORVEL_TEST_SERVICE is its address.
set -eu
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
python3 "$here/velko_test_service.py" "$work/cert.pem" "$work/key.pem" "$work/port" &
server=$!
i=0
until [ -s "$work/port" ]; do
    i=$((i+1)); [ $i -lt 100 ] || { echo "the test service did not start"; exit 1; }
    sleep 0.05
done
export QUORVEL_TEST_SERVICE="https://127.0.0.1:$(cat "$work/port")" QUORVEL_TEST_CA="$work/cert.pem"
"$@"
