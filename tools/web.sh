#!/usr/bin/env bash
# Builds the viewer for a web browser into build/web/ (index.html, the
# program's script and its WebAssembly: static files any host can serve),
# then serves that folder on 127.0.0.1 and prints the address. Installs the
# Debian packages it needs first, as tools/run.sh does.
# Usage: tools/web.sh [--build-only] [--port N]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build_only=false
port=8000
while [[ $# -gt 0 ]]; do
    case "$1" in
    --build-only) build_only=true ;;
    --port) port=$2; shift ;;
    *) echo "usage: $0 [--build-only] [--port N]" >&2; exit 2 ;;
    esac
    shift
done

"$top/tools/install-dependencies.sh" --web
echo "shell-viewer: building build/web" >&2
# The build's own lines only when it fails: they say why.
if ! log=$("$top/tools/build.sh" web 2>&1); then
    printf '%s\n' "$log" >&2
    echo "shell-viewer: the web build failed" >&2
    exit 1
fi
echo "The page and its files: $top/build/web"
if $build_only; then
    exit 0
fi

# The port given, or the next free one above it.
exec python3 - "$top/build/web" "$port" "$top/tools" <<'SERVE'
import sys

folder, port = sys.argv[1], int(sys.argv[2])
sys.path.insert(0, sys.argv[3])
import web_server  # noqa: E402

for candidate in range(port, port + 100):
    try:
        server = web_server.make_server(folder, candidate)
        break
    except OSError:
        continue
else:
    sys.exit(f"shell-viewer: no free port from {port} to {port + 99}")
print(f"Serving the viewer at http://127.0.0.1:{server.server_address[1]}/ "
      "(Ctrl+C stops)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
SERVE
