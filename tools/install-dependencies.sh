#!/usr/bin/env bash
# Installs the Debian packages that building and running (and, with --tests,
# testing) the viewer need; with --web, what the web build needs (and with
# --tests too, what its tests in a browser need); with --windows, also the MinGW-w64 cross compilers
# and Wine (64-bit only: 32-bit Windows code cannot run on every machine, and
# wine32 would make the wine wrapper pick it); with --packages, what making and
# checking the packages needs. Says which packages it installs; runs apt-get as
# root, through sudo if needed; without either it stops, naming the packages
# to install.
set -euo pipefail

# libwayland-dev: the lifecycle's own connection to a Wayland compositor.
build_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libwayland-dev libgl-dev libgl1-mesa-dri libglx-mesa0)
# On Wayland SDL shows the message box by running zenity, and the window gets
# its title bar from libdecor's plugin where the compositor draws none.
run_packages=(zenity libdecor-0-plugin-1-cairo)
# A virtual X server to run on when no display is reachable, driven by the
# tests' harness (tools/demo.py: python3, its session bus, X input, window
# reads and captures, procps to tell where a stuck viewer waits); xfonts-base
# lets the message box draw its text there.
headless_packages=(xvfb xauth xfonts-base python3 dbus-daemon procps xdotool x11-utils x11-apps imagemagick)
# desktop-file-utils: desktop-file-validate checks the installed menu entry.
# libxtst-dev: the random-input test sends real input through XTest.
# glslang-tools: the web build's shaders checked as WebGL's GLSL ES, natively.
test_packages=(libgtest-dev desktop-file-utils libxtst-dev glslang-tools)
# Real desktops: a window manager on Xvfb and its EWMH requests (openbox,
# wmctrl); a tiling one (i3-wm); a headless Wayland compositor, its
# screenshots and key input (sway, grim, wtype), and X11 programs on it
# (xwayland; xhost lets a test run as root use the compositor user's server).
test_packages+=(openbox wmctrl i3-wm sway grim wtype xwayland x11-xserver-utils)
# The web build: Debian's emscripten (offline, its libraries prebuilt); its
# tests drive Debian's chromium headless through chromedriver and Selenium.
web_packages=(emscripten)
web_test_packages=(chromium chromium-driver python3-selenium)
windows_packages=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64)
# The Debian package: dpkg-shlibdeps (dpkg-dev, which finds the programs with
# file), lintian, man to render the manual page, appstreamcli to validate what
# software centres read. The Windows installer: nsis;
# 7zip lists and extracts what a setup program carries.
# clang-format: the style check (tools/check-format.sh).
format_packages=(clang-format)
package_packages=(dpkg-dev file lintian man-db groff-base nsis 7zip desktop-file-utils appstream python3)

packages=("${build_packages[@]}" "${run_packages[@]}" "${headless_packages[@]}")
for option in "$@"; do
    case "$option" in
    --tests) packages+=("${test_packages[@]}") ;;
    --web) packages+=("${web_packages[@]}") ;;
    --windows) packages+=("${windows_packages[@]}") ;;
    --packages) packages+=("${package_packages[@]}") ;;
    --format) packages+=("${format_packages[@]}") ;;
    *) echo "usage: $0 [--tests] [--web] [--windows] [--packages] [--format]" >&2; exit 2 ;;
    esac
done

if [[ " $* " == *" --web "* && " $* " == *" --tests "* ]]; then
    packages+=("${web_test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "shell-viewer: missing packages: ${missing[*]}; install them as root: apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "shell-viewer: installing missing packages with apt-get: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
