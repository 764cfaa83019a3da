#!/usr/bin/env bash
# Builds the packages into build/packages/ and checks them:
#   shell-viewer_<version>_amd64.deb           Debian package of the Linux build
#   shell-viewer-<version>-win64-setup.exe     Windows installers (NSIS), 64-
#   shell-viewer-<version>-win32-setup.exe     and 32-bit
#   shell-viewer-<version>-win64.zip, -win32.zip   the program and the README
#   shell-viewer_<version>_arm64.deb           the Debian package for arm64
#   shell-viewer-<version>-web.zip             the web build's folder (build/web),
#                                              for any static host
# The checks inspect the .deb (files, control fields, lintian, manual page),
# install it with apt-get into a fresh Debian root and start it there, and
# install, start and uninstall the 64-bit setup program silently under Wine on
# a private X server; the 32-bit one likewise under 32-bit Wine, in the root
# of tools/wine32-root.sh (natively, or under qemu-i386).
# The arm64 .deb is cross-built in a root of its own (tools/arm64-package.sh),
# inspected as the amd64 one is, and with the checks installed in that root
# and run there under emulation to its first frame.
# Usage: tools/package.sh [--no-checks]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
checks=1
case "${1:-}" in
"") ;;
--no-checks) checks=0 ;;
*) echo "usage: $0 [--no-checks]" >&2; exit 2 ;;
esac

"$top/tools/install-dependencies.sh" --windows --packages --web

for preset in package windows-x86_64 windows-i686; do
    "$top/tools/build.sh" "$preset" >/dev/null
done
# Their output only when they fail.
quietly() {
    local log
    log=$(mktemp)
    "$@" >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; return 1; }
    rm -f "$log"
}
(cd "$top/build/package" && quietly cpack -G DEB)
for preset in windows-x86_64 windows-i686; do
    quietly cmake --build "$top/build/$preset" --target windows_packages
done

out="$top/build/packages"
rm -rf "$out"
mkdir -p "$out"
cp "$top"/build/package/packages/*.deb "$top"/build/windows-*/packages/* "$out/"
# Its run under emulation counts with the checks below; without a package
# (its build failed) the copy stops this script.
arm64_build="$top/build/package-arm64" arm64_status=0 arm64_options=()
[[ $checks -eq 0 ]] || arm64_options=(--check)
"$top/tools/arm64-package.sh" "${arm64_options[@]}" "$arm64_build" || arm64_status=$?
cp "$arm64_build"/*.deb "$out/"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$top/build/package/CMakeCache.txt")
"$top/tools/build.sh" web >/dev/null
web_zip="$out/shell-viewer-$version-web.zip"
(cd "$top/build" && python3 -m zipfile -c "$web_zip" web/index.html web/shell-viewer.js \
    web/shell-viewer.wasm)
echo "Packages of shell-viewer $version in $out:"
(cd "$out" && ls -l --time-style=+ -- * | awk '{printf "  %9d  %s\n", $5, $NF}')

if [[ $checks -eq 1 ]]; then
    export SHELL_VIEWER_PACKAGES="$out" SHELL_VIEWER_VERSION="$version" PYTHONDONTWRITEBYTECODE=1
    unset WAYLAND_DISPLAY
    status=0
    for check in test_debian_package test_windows_packages; do
        python3 "$top/tests/packages/$check.py" -v || status=1
    done
    # The 32-bit setup program's silent install, start and uninstall.
    if "$top/tools/wine32-root.sh" check; then
        "$top/tools/wine32-root.sh" create
        "$top/tools/wine32-root.sh" run SHELL_VIEWER_PACKAGES="$out" SHELL_VIEWER_VERSION="$version" \
            SHELL_VIEWER_SETUP_ARCH=win32 PYTHONDONTWRITEBYTECODE=1 \
            python3 "$top/tests/packages/test_windows_packages.py" -v SilentSetupUnderWineTest || status=1
    fi
    [[ $arm64_status -eq 0 ]] || status=1
    SHELL_VIEWER_DEB_ARCH=arm64 python3 "$top/tests/packages/test_debian_package.py" -v \
        DebianPackageTest || status=1
    SHELL_VIEWER_AMD64_PROGRAM="$top/build/package/app/shell-viewer" \
        python3 "$top/tests/packages/test_arm64_mesh_data.py" -v || status=1
    exit $status
fi
