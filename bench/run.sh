#!/usr/bin/env bash
# Builds the viewer (the bench preset: as the linux preset, RelWithDebInfo) with
# the benchmark tools, then runs the benchmarks under a private Xvfb and prints
# the figures. Not part of the test suite. With --wine, also builds the 64-bit
# Windows program and measures it under wine64 against the native viewer
# (bench/wine.py). With --web, instead builds the web build and measures it
# in headless Chromium on SwiftShader and on ANGLE over Mesa's GLES, beside
# Chromium's empty frame on each and the native viewer (bench/web.py). With
# --web-load, builds the web build and times its load over a slow link
# (bench/web_load.py: --runs N --latency MS --kbits K).
# Usage: bench/run.sh [--rounds N] [--side-by-side N] [--seconds S] [--warmup FRAMES]
#        [--starts N] [--stamped-starts N] [--skip-vertex-arrays] [--skip-allocations]
#        [--startup-only] [--wine] [--web]
#        bench/run.sh --web-load [--runs N] [--latency MS] [--kbits K]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build/bench"
wine=0
web=0
web_load=0
options=()
for option in "$@"; do
    if [[ "$option" == --wine ]]; then
        wine=1
    elif [[ "$option" == --web ]]; then
        web=1
    elif [[ "$option" == --web-load ]]; then
        web_load=1
    else
        options+=("$option")
    fi
done
if [[ $web_load -eq 1 ]]; then
    "$top/tools/install-dependencies.sh" --tests --web
    "$top/tools/build.sh" web >/dev/null
    # Debian's Python: python3-selenium is installed for it.
    exec /usr/bin/python3 "$top/bench/web_load.py" --site "$top/build/web" "${options[@]}"
fi
if [[ $wine -eq 1 ]]; then
    "$top/tools/install-dependencies.sh" --tests --windows
elif [[ $web -eq 1 ]]; then
    "$top/tools/install-dependencies.sh" --tests --web
else
    "$top/tools/install-dependencies.sh" --tests # python3 and the X tools the driver uses
fi
cd "$top"
cmake --preset bench >/dev/null
cmake --build --preset bench -j 2 >/dev/null
unset WAYLAND_DISPLAY
if [[ $web -eq 1 ]]; then
    "$top/tools/build.sh" web >/dev/null
    # Chromium run as root raises its own threads to nice -8; measured as a
    # user's would run, without CAP_SYS_NICE.
    drop_nice=()
    if [[ $(id -u) -eq 0 ]]; then
        drop_nice=(setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice)
    fi
    # Debian's Python: python3-selenium is installed for it.
    exec "${drop_nice[@]}" /usr/bin/python3 "$top/bench/web.py" --build "$build" \
        --site "$top/build/web" "${options[@]}"
fi
python3 "$top/bench/bench.py" --build "$build" "${options[@]}"
if [[ $wine -eq 1 ]]; then
    "$top/tools/build.sh" windows-x86_64 >/dev/null
    echo
    python3 "$top/bench/wine.py" --build "$build"
fi
