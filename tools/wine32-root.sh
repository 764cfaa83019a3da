#!/usr/bin/env bash
# Where the 32-bit Windows build runs: 32-bit Wine needs the i386 architecture,
# which this machine keeps out of its own Debian. So it lives in a Debian 12
# root of its own (tools/fresh-root.sh) with i386 added, wine32, Mesa's i386
# drivers and what the tests drive it with; made once, kept between runs.
#
#   tools/wine32-root.sh check     exits 0 if this kernel runs 32-bit programs;
#                                  otherwise says so in one line, exits 1
#   tools/wine32-root.sh create    makes the root, or brings its packages up
#                                  to date
#   tools/wine32-root.sh run [NAME=VALUE...] CMD...
#                                  runs CMD in the root with NAME=VALUE in its
#                                  environment, this checkout at its own path,
#                                  as the user who called, in the working
#                                  directory if it is in the checkout (else in
#                                  the checkout)
#   tools/wine32-root.sh remove    deletes the root
#
# Needs root for the root (it mounts and chroots): run as a user, it asks
# sudo. SHELL_VIEWER_WINE32_ROOT names the root's folder (default
# /var/tmp/shell-viewer-wine32); SHELL_VIEWER_APT_ARCHIVES as for
# tools/fresh-root.sh.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
root="${SHELL_VIEWER_WINE32_ROOT:-/var/tmp/shell-viewer-wine32}"
# What is installed in the root, the list it was installed from.
installed="$root/.shell-viewer-wine32-packages"

# 32-bit Wine with Mesa's OpenGL, and with the X extensions' libraries and
# the fonts that its 64-bit side finds on this machine (libwine only
# recommends them all); a private X server with GLX; X input, window reads
# and captures; the tests' harness.
packages=(wine32:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386
    libxi6:i386 libxrandr2:i386 libxrender1:i386 libxcursor1:i386
    libxinerama1:i386 libxcomposite1:i386 fonts-wine
    xvfb libgl1-mesa-dri libglx-mesa0 xdotool x11-utils x11-apps
    python3 dbus-daemon procps)

usage() {
    echo "usage: $0 check | create | run [NAME=VALUE...] CMD... | remove" >&2
    exit 2
}

# A static i386 program that exits with 42: a kernel without IA-32
# emulation refuses to start it (ENOEXEC).
kernel_runs_32bit() {
    local dir status=0
    mkdir -p "$top/build"
    dir=$(mktemp -d "$top/build/ia32-check.XXXXXX")
    # shellcheck disable=SC2016 # $1 and $42 are the assembler's
    printf '.globl _start\n_start:\n\tmovl $1, %%eax\n\tmovl $42, %%ebx\n\tint $0x80\n' >"$dir/exit42.s"
    as --32 -o "$dir/exit42.o" "$dir/exit42.s"
    ld -m elf_i386 -o "$dir/exit42" "$dir/exit42.o"
    "$dir/exit42" 2>/dev/null || status=$?
    rm -rf "$dir"
    [[ $status -eq 42 ]]
}

check() {
    kernel_runs_32bit && return 0
    echo "shell-viewer: 32-bit Windows programs not run: this kernel cannot execute 32-bit code (IA-32 emulation is off: a tiny static i386 program does not start)"
    return 1
}

as_root() {
    if [[ $(id -u) -ne 0 ]]; then
        exec sudo -- env SHELL_VIEWER_WINE32_ROOT="$root" \
            SHELL_VIEWER_APT_ARCHIVES="${SHELL_VIEWER_APT_ARCHIVES:-}" \
            SHELL_VIEWER_WINE32_USER="$(id -u):$(id -g)" "$0" "$@"
    fi
}

# One create or run at a time; the others wait.
locked() {
    exec 8>"$root.lock"
    flock -w 1800 8 || { echo "wine32-root: $root stays busy" >&2; exit 1; }
}

create() {
    local wanted
    wanted=$(printf '%s\n' "${packages[@]}")
    if [[ -f "$installed" && "$(cat "$installed")" == "$wanted" ]]; then
        return 0
    fi
    if [[ ! -f "$installed" ]]; then
        echo "wine32-root: making $root (Debian 12, i386 added, 32-bit Wine)"
        "$top/tools/fresh-root.sh" create "$root" bookworm
        "$top/tools/fresh-root.sh" run "$root" dpkg --add-architecture i386
    fi
    # apt's output only when it fails.
    local log
    log=$(mktemp)
    "$top/tools/fresh-root.sh" run "$root" bash -c \
        'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"' \
        install "${packages[@]}" >"$log" 2>&1 || {
        cat "$log" >&2
        rm -f "$log"
        exit 1
    }
    rm -f "$log"
    echo "$wanted" >"$installed"
}

run() {
    local environment=() user=() here=$top
    while [[ $# -gt 0 && "$1" == [A-Za-z_]*=* ]]; do
        environment+=("$1")
        shift
    done
    [[ $# -gt 0 ]] || usage
    [[ -f "$installed" ]] || { echo "wine32-root: no root at $root: make it with '$0 create'" >&2; exit 1; }
    [[ "$PWD/" == "$top/"* ]] && here=$PWD
    # Files written into the checkout stay the caller's.
    if [[ -n "${SHELL_VIEWER_WINE32_USER:-}" ]]; then
        user=(setpriv --reuid="${SHELL_VIEWER_WINE32_USER%:*}" --regid="${SHELL_VIEWER_WINE32_USER#*:}" --clear-groups)
    fi
    SHELL_VIEWER_ROOT_SHARE="$top" "$top/tools/fresh-root.sh" run "$root" \
        "${user[@]}" env --chdir="$here" HOME=/tmp "${environment[@]}" "$@"
}

[[ $# -ge 1 ]] || usage
command=$1
shift
case "$command" in
check) [[ $# -eq 0 ]] || usage; check ;;
create)
    [[ $# -eq 0 ]] || usage
    # Checked once, before sudo.
    [[ -n "${SHELL_VIEWER_WINE32_USER:-}" ]] || check || exit 1
    as_root create
    locked
    create
    ;;
run)
    [[ -n "${SHELL_VIEWER_WINE32_USER:-}" ]] || check >&2 || exit 1
    as_root run "$@"
    locked
    run "$@"
    ;;
remove)
    [[ $# -eq 0 ]] || usage
    as_root remove
    locked
    "$top/tools/fresh-root.sh" remove "$root"
    rm -f "$root.lock"
    ;;
*) usage ;;
esac
