#!/usr/bin/env bash
# Cross-builds the arm64 Debian package, shell-viewer_<version>_arm64.deb, for
# Raspberry Pi OS and Debian on ARM. All of it happens in one brand-new Debian
# 12 root with arm64 multiarch (tools/fresh-root.sh), so that this machine
# gets no new architecture; the sources are taken as they are here, committed
# or not. Writes to DIR the package and the cross build's preloads.
#
# With --check, the package is then installed in that root with apt-get and
# run there under qemu-user on a private Xvfb, through the tests' harness and
# those preloads (tests/packages/arm64_first_frame.py): its start-up box,
# Return, its first frame, Esc, exit status 0.
#
# Needs root: runs itself through sudo otherwise.
# Usage: tools/arm64-package.sh [--check] DIR
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
check=0 options=()
if [[ "${1:-}" == --check ]]; then
    check=1 options=(--check)
    shift
fi
[[ $# -eq 1 ]] || { echo "usage: $0 [--check] DIR" >&2; exit 2; }
out=$(realpath -m -- "$1")
if [[ $(id -u) -ne 0 ]]; then
    exec sudo "$0" "${options[@]}" "$out"
fi

# The cross compiler, the build machine's compiler for the mesh generator,
# CMake, the arm64 libraries' headers and pkg-config, and dpkg-shlibdeps
# for the Depends.
packages=(g++-aarch64-linux-gnu g++ cmake ninja-build pkgconf:arm64 dpkg-dev file
          libsdl2-dev:arm64 libgl-dev:arm64 libopengl-dev:arm64 libx11-dev:arm64
          libwayland-dev:arm64)
# The run: the emulator, and what the harness drives the program with (an X
# server with the box's font, its session bus, X input, window reads and
# captures, the process tree).
[[ $check -eq 0 ]] || packages+=(qemu-user-static xvfb xfonts-base dbus-daemon xdotool x11-utils
                                 x11-apps procps python3)

# Nothing of an earlier run: DIR holds a package only if this one made it.
rm -rf "$out"
roots=/var/tmp/shell-viewer-arm64-roots
mkdir -p "$roots"
for old in "$roots"/root-*; do
    [[ -d "$old" ]] || continue
    kill -0 "${old##*-}" 2>/dev/null || "$top/tools/fresh-root.sh" remove "$old"
done
root="$roots/root-$$"
trap '"$top/tools/fresh-root.sh" remove "$root"' EXIT

# Its output only when it fails.
in_root() {
    local log status=0
    log=$(mktemp)
    "$top/tools/fresh-root.sh" run "$root" bash -c "set -e; $1" >"$log" 2>&1 || status=$?
    [[ $status -eq 0 ]] || tail -n 60 "$log" >&2
    rm -f "$log"
    return $status
}
took() {
    printf 'arm64: %s in %ds (%ds in all)\n' "$1" $((SECONDS - started)) $((SECONDS - began))
    started=$SECONDS
}

began=$SECONDS started=$SECONDS
"$top/tools/fresh-root.sh" create "$root" bookworm >/dev/null
mkdir "$root/root/shell-viewer"
tar -C "$top" --exclude=./build --exclude=./.git -cf - . | tar -C "$root/root/shell-viewer" -xf -
in_root "dpkg --add-architecture arm64
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ${packages[*]}"
took "a root with arm64 multiarch and the packages"

in_root "cd /root/shell-viewer
    cmake --preset linux-arm64
    cmake --build --preset linux-arm64
    cd build/linux-arm64 && cpack -G DEB"
build="$root/root/shell-viewer/build/linux-arm64"
mkdir -p "$out"
cp "$build"/packages/*.deb "$build"/tests/e2e/preloads/lib*.so "$out/"
# Run through sudo: what it wrote is the user's.
[[ -z "${SUDO_UID:-}" ]] || chown -R "$SUDO_UID:${SUDO_GID:-}" "$out"
took "cross-built and packed"

[[ $check -eq 1 ]] || exit 0
deb=$(cd "$build/packages" && echo *.deb)
# Zenity, the box on Wayland, is left out: its own recommends are hundreds of
# packages, and the run is on X11. The other two recommends the box and the
# frame need are installed already.
in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        /root/shell-viewer/build/linux-arm64/packages/$deb
    dpkg-query -W shell-viewer:arm64 xfonts-base libgl1-mesa-dri:arm64"
took "installed with apt-get"

preloads=/root/shell-viewer/build/linux-arm64/tests/e2e/preloads
"$top/tools/fresh-root.sh" run "$root" env PYTHONDONTWRITEBYTECODE=1 \
    "SHELL_VIEWER_COMMAND=qemu-aarch64-static /usr/bin/shell-viewer" \
    MESSAGEBOX_SPY=$preloads/libmessagebox_spy.so STATE_PROBE=$preloads/libstate_probe.so \
    python3 /root/shell-viewer/tests/packages/arm64_first_frame.py -v
took "run under emulation"
