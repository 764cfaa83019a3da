#!/usr/bin/env bash
# Builds the viewer for Windows with MinGW-w64, 32-bit (i686) and 64-bit
# (x86_64), and checks both builds: executable format, DLL imports and icon
# resources, and the mesh data against the Linux build's, byte for byte. Both
# then run the end-to-end journeys under Wine on private Xvfb servers: the
# x86_64 build with this machine's wine64, the i686 one with 32-bit Wine in
# the root of tools/wine32-root.sh (made on first use, then kept): natively, or
# under qemu-i386 where the kernel runs no 32-bit code.
# Usage: tools/windows.sh
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-dependencies.sh" --tests --windows

# The Linux build is what the Windows builds are compared with (the windows
# presets name it: SHELL_VIEWER_LINUX_BUILD). Built with its tests, as
# tools/test.sh builds it, so that the two scripts do not reconfigure it in turn.
"$top/tools/build.sh" --tests linux >/dev/null
for preset in windows-i686 windows-x86_64; do
    "$top/tools/build.sh" --tests "$preset"
done

unset WAYLAND_DISPLAY
cd "$top"
ctest --preset windows-x86_64
if tools/wine32-root.sh check; then
    tools/wine32-root.sh create
    ctest --preset windows-i686
else
    ctest --preset windows-i686 --label-exclude wine
fi
