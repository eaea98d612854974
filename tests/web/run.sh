#!/bin/sh
# The browser tests: builds the page (scripts/web-build.sh, quick when it is up to date), serves it
# cross-origin isolated, starts the local class service beside a copy of the page that names it,
# and runs tests/web/*.cases.mjs in headless Chromium (one browser, a fresh context per test),
# then the PDF import's test (pdf-import.test.mjs, a server and browser of its own).
#
#   sh tests/web/run.sh [JOBS]          # after the native build (build/release/quorvel-tool)
#   QUORVEL_WEB_OUT=DIR                 # the page's build folder (default build/web)
#   QUORVEL_WEB_ONLY=PATTERN            # only the tests whose names match
# Needs: sh scripts/install-deps.sh web, and the page's npm packages (npm ci --omit=optional).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${QUORVEL_WEB_OUT:-$repo/build/web}
jobs=${1:-$(nproc)}
tool=${QUORVEL_TOOL:-$repo/build/release/quorvel-tool}
[ -x "$tool" ] || { echo "web tests: $tool is not built (cmake --build --preset release)" >&2; exit 1; }

sh "$repo/scripts/web-build.sh" "$out" "$jobs"
[ -d "$repo/node_modules/playwright-core" ] || (cd "$repo" && npm ci --omit=optional --no-audit --no-fund >&2)

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-web-tests.XXXXXX")
pids=""
# The servers' ids are kept in a file too: serve runs in a command substitution, whose $pids the
# script never sees (its servers were left running).
trap 'for p in $pids $(cat "$work/servers" 2>/dev/null); do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT INT TERM

# serve FOLDER NAME: the folder on a free port; prints its address.
serve() {
    python3 "$repo/scripts/web-serve.py" "$1" 0 >"$work/$2.address" 2>"$work/$2.log" &
    echo "$!" >>"$work/servers"
    i=0
    until [ -s "$work/$2.address" ]; do
        i=$((i + 1)); [ $i -le 100 ] || { cat "$work/$2.log" >&2; echo "web tests: $2 did not start" >&2; exit 1; }
        sleep 0.1
    done
    head -n 1 "$work/$2.address"
}

page=$(serve "$out" page)

# The class service, its certificate made now; the page copy that names it is served from an
# origin of its own, the one the service lets call it.
mkdir "$work/service-page"
for f in index.html quorvel-page.js quorvel-page.css manifest.webmanifest sw.js quorvel_web.js quorvel_web.wasm \
    quorvel_web.worker.js assets pdfjs; do
    if [ -e "$out/$f" ]; then cp -R "$out/$f" "$work/service-page/"; fi
done
service_page=$(serve "$work/service-page" service-page)
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
VELKO_CORS_ORIGIN=${service_page%/} python3 "$repo/tests/service/velko_test_service.py" "$work/cert.pem" "$work/key.pem" "$work/port" &
pids="$pids $!"
i=0
until [ -s "$work/port" ]; do
    i=$((i + 1)); [ $i -le 100 ] || { echo "web tests: the class service did not start" >&2; exit 1; }
    sleep 0.05
done
service="https://127.0.0.1:$(cat "$work/port")"
python3 - "$work/service-page/index.html" "$service" <<'EOF'
import re, sys
path, service = sys.argv[1], sys.argv[2]
html = open(path, encoding="utf-8").read()
html, named = re.subn(r'(<meta name="quorvel-service" content=")[^"]*', lambda m: m.group(1) + service, html)
html, admitted = re.subn(r"(connect-src 'self')[^;\"]*", lambda m: m.group(1) + " " + service, html)
if named != 1 or admitted != 1:
    sys.exit("web tests: index.html has no service meta or connect-src to point at the local service")
open(path, "w", encoding="utf-8").write(html)
EOF
spki=$(openssl x509 -pubkey -noout -in "$work/cert.pem" | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64)

started=$(date +%s)
cd "$repo"
set -- --test --test-reporter=tap
[ -z "${QUORVEL_WEB_ONLY:-}" ] || set -- "$@" --test-name-pattern="$QUORVEL_WEB_ONLY"
status=0
QUORVEL_WEB_URL=$page QUORVEL_TOOL=$tool QUORVEL_WEB_SERVICE=$service QUORVEL_WEB_SERVICE_CA=$work/cert.pem \
    QUORVEL_WEB_SERVICE_PAGE_URL=$service_page QUORVEL_WEB_SERVICE_SPKI=$spki \
    node "$@" tests/web/browser.test.mjs || status=$?
QUORVEL_WEB_DIR=$out QUORVEL_TOOL=$tool node "$@" tests/web/pdf-import.test.mjs || status=$?
echo "web tests: $(( $(date +%s) - started )) s" >&2
exit $status
