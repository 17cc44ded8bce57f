#!/usr/bin/env bash
# Starts Kelvora against the bundled demo service. With a display the window opens there; without one
# the program runs under its own X server and window manager and screenshots show what it did.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/$build/bin/kelvora"

if [ -z "${DISPLAY:-}" ]; then
  exec /usr/bin/python3 "$root/scripts/tour.py" --bin "$bin"
fi

workdir="$root/$build/run"
mkdir -p "$workdir"
log="$workdir/demo-service.log"
/usr/bin/python3 "$root/tests/demo_service/demo_service.py" --port 0 >"$log" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^PORT ' "$log" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^PORT //p' "$log" | head -n1)
[ -n "$port" ] || { echo "the demo service did not start; see $log" >&2; exit 1; }

cat <<MSG
Demo service on http://127.0.0.1:$port. In another terminal:
  sign in (simulate the QR scan):  curl -X POST http://127.0.0.1:$port/control/scan
  sign out by a link:              curl -X POST 'http://127.0.0.1:$port/control/signout?via=link'
  sign out by an HTTP redirect:    curl -X POST 'http://127.0.0.1:$port/control/signout?via=redirect'
MSG
cd "$workdir"
"$bin" "--host-resolver-rules=MAP classroom.kelvora.test 127.0.0.1:$port"
