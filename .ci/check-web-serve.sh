#!/usr/bin/env bash
# tools/web.sh as a newcomer runs it, in CI's fresh root: it must build the
# page and serve it on 127.0.0.1 at the address it prints, with the program's
# script and WebAssembly beside the page.
set -euo pipefail
cd "$(dirname "$0")/.."
coproc WEB { exec tools/web.sh --port 8765 2>&1; }
web_pid=$WEB_PID
address=""
while read -r line <&"${WEB[0]}"; do
    echo "$line"
    if [[ "$line" == "Serving the viewer at "* ]]; then
        address=${line#Serving the viewer at }
        address=${address%% *}
        break
    fi
done
[[ -n "$address" ]] || { echo "FAIL: tools/web.sh printed no address" >&2; exit 1; }
status=0
python3 - "$address" <<'CHECK' || status=1
import sys
import urllib.request

address = sys.argv[1]
for name, kind in [("", "text/html"), ("shell-viewer.js", "javascript"),
                   ("shell-viewer.wasm", "application/wasm")]:
    with urllib.request.urlopen(address + name, timeout=30) as answer:
        body = answer.read()
        served = answer.headers.get("Content-Type", "")
    if kind not in served or not body:
        sys.exit(f"FAIL: {address}{name}: {len(body)} bytes of {served}")
    print(f"Served {address}{name}: {len(body)} bytes of {served}")
CHECK
kill "$web_pid"
wait "$web_pid" 2>/dev/null || true
exit "$status"
