#!/usr/bin/env bash
# Where the 32-bit Windows build runs: 32-bit Wine needs the i386 architecture,
# which this machine keeps out of its own Debian. So it lives in a Debian 12
# root of its own (tools/fresh-root.sh) with i386 added, wine32, Mesa's i386
# drivers and what the tests drive it with; made once, kept between runs.
#
# Where the kernel runs 32-bit code, the root runs natively. Where it does not
# (IA-32 emulation off), everything in the root runs in a user namespace of
# its own whose private binfmt_misc hands i386 programs to trixie's static
# qemu-i386 (Debian's qemu-user; bookworm's is far too slow for Wine, and
# crashes): Linux 6.7 and later give each user namespace its own
# binfmt_misc. The machine's own binfmt_misc is never touched, so nothing
# outside the root starts running 32-bit programs.
#
#   tools/wine32-root.sh check     exits 0 if the root can run here: natively,
#                                  or emulated (then says so in one line);
#                                  otherwise says why not in one line, exits 1
#   tools/wine32-root.sh mode      prints how the root runs here: native,
#                                  emulated or none
#   tools/wine32-root.sh create    makes the root, or brings its packages up
#                                  to date (and fetches the emulator where
#                                  it is needed)
#   tools/wine32-root.sh run [NAME=VALUE...] CMD...
#                                  runs CMD in the root with NAME=VALUE in its
#                                  environment, this checkout at its own path,
#                                  as the user who called, in the working
#                                  directory if it is in the checkout (else in
#                                  the checkout); emulated, with
#                                  SHELL_VIEWER_SLACK added (below)
#   tools/wine32-root.sh remove    deletes the root
#
# Needs root for the root (it mounts and chroots): run as a user, it asks
# sudo. SHELL_VIEWER_WINE32_ROOT names the root's folder (default
# /var/tmp/shell-viewer-wine32); SHELL_VIEWER_APT_ARCHIVES as for
# tools/fresh-root.sh (the emulator's package is kept in its trixie folder,
# or by default in /var/cache/shell-viewer-ci/apt/trixie).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
root="${SHELL_VIEWER_WINE32_ROOT:-/var/tmp/shell-viewer-wine32}"
# What is installed in the root, the list it was installed from.
installed="$root/.shell-viewer-wine32-packages"
# The emulator, taken out of its package into the root (any path of this
# machine would do: the namespace opens it before it enters the root).
emulator="$root/opt/qemu-i386/qemu-i386"
# How many times longer the tests let each step take under it (their waits
# and time limits; tests/e2e/harness/config.py). Measured on a 2-core machine busy
# with other builds: the start-up box came up 20 to 40 s after the start,
# where the tests allow 45 s natively; no other wait took a quarter
# of its time. Three times leaves room above the slowest.
emulated_slack=3
emulator_archives="${SHELL_VIEWER_APT_ARCHIVES:-${SHELL_VIEWER_ROOT_CACHE:-/var/cache/shell-viewer-ci}/apt}/trixie"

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
    echo "usage: $0 check | mode | create | run [NAME=VALUE...] CMD... | remove" >&2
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

# Whether a user namespace can mount a binfmt_misc of its own (Linux 6.7 and
# later); on older kernels the mount is refused.
private_binfmt_possible() {
    unshare --user --map-root-user --mount --propagation private -- \
        sh -c 'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc' 2>/dev/null
}

# How the root runs here: native, emulated, or not at all (none).
run_mode() {
    if kernel_runs_32bit; then
        echo native
    elif private_binfmt_possible; then
        echo emulated
    else
        echo none
    fi
}

check() {
    case "$(run_mode)" in
    native) return 0 ;;
    emulated)
        echo "shell-viewer: 32-bit Windows programs run under qemu-i386 emulation (this kernel runs no 32-bit code)"
        return 0
        ;;
    esac
    echo "shell-viewer: 32-bit Windows programs not run: this kernel cannot execute 32-bit code (IA-32 emulation is off: a tiny static i386 program does not start), and cannot emulate it privately (no binfmt_misc of a user namespace's own: Linux 6.7 or later)"
    return 1
}

as_root() {
    if [[ $(id -u) -ne 0 ]]; then
        exec sudo -- env SHELL_VIEWER_WINE32_ROOT="$root" \
            SHELL_VIEWER_APT_ARCHIVES="${SHELL_VIEWER_APT_ARCHIVES:-}" \
            SHELL_VIEWER_WINE32_MODE="$mode" \
            SHELL_VIEWER_WINE32_USER="$(id -u):$(id -g)" "$0" "$@"
    fi
}

# One create or run at a time; the others wait.
locked() {
    exec 8>"$root.lock"
    flock -w 1800 8 || { echo "wine32-root: $root stays busy" >&2; exit 1; }
}

# trixie's qemu-user (its programs are static; qemu-user-static is only a
# name for it there), fetched once with apt from the mirror the root's
# sources name and kept with the other downloaded packages.
fetch_emulator() {
    local deb mirror lists
    mkdir -p "$emulator_archives"
    deb=$(find "$emulator_archives" -maxdepth 1 -name 'qemu-user_*_amd64.deb' | sort -V | tail -n 1)
    if [[ -z "$deb" ]]; then
        echo "wine32-root: fetching trixie's qemu-user (the i386 emulator)"
        mirror=$(awk '/^URIs:/ { print $2; exit }' "$root/etc/apt/sources.list.d/debian.sources")
        lists=$(mktemp -d)
        mkdir -p "$lists/lists/partial" "$lists/cache/archives/partial"
        echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror:-http://deb.debian.org/debian} trixie main" \
            >"$lists/sources.list"
        local apt_private=(-o Dir::Etc::SourceList="$lists/sources.list" -o Dir::Etc::SourceParts=/nonexistent
            -o Dir::State::Lists="$lists/lists" -o Dir::Cache="$lists/cache" -o Dir::State::Status=/dev/null
            -o APT::Architectures::=amd64 -o APT::Sandbox::User=root -o Debug::NoLocking=1)
        (apt-get -qq "${apt_private[@]}" update &&
            cd "$emulator_archives" && apt-get -qq "${apt_private[@]}" download qemu-user) || {
            rm -rf "$lists"
            echo "wine32-root: could not fetch trixie's qemu-user" >&2
            exit 1
        }
        rm -rf "$lists"
        deb=$(find "$emulator_archives" -maxdepth 1 -name 'qemu-user_*_amd64.deb' | sort -V | tail -n 1)
    fi
    [[ -f "$emulator" && "$(cat "$emulator.deb" 2>/dev/null)" == "$(basename "$deb")" ]] && return 0
    local unpacked
    unpacked=$(mktemp -d)
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$unpacked" ./usr/bin/qemu-i386
    mkdir -p "$(dirname "$emulator")"
    mv "$unpacked/usr/bin/qemu-i386" "$emulator"
    rm -rf "$unpacked"
    basename "$deb" >"$emulator.deb"
}

# fresh-root.sh run, emulated where the kernel runs no 32-bit code.
in_root() {
    if [[ "$mode" == emulated ]]; then
        SHELL_VIEWER_ROOT_I386_EMULATOR="$emulator" "$top/tools/fresh-root.sh" run "$root" "$@"
    else
        "$top/tools/fresh-root.sh" run "$root" "$@"
    fi
}

create() {
    local wanted
    wanted=$(printf '%s\n' "${packages[@]}")
    if [[ -f "$installed" && "$(cat "$installed")" == "$wanted" ]]; then
        [[ "$mode" != emulated ]] || fetch_emulator
        return 0
    fi
    if [[ ! -f "$installed" ]]; then
        echo "wine32-root: making $root (Debian 12, i386 added, 32-bit Wine)"
        "$top/tools/fresh-root.sh" create "$root" bookworm
        "$top/tools/fresh-root.sh" run "$root" dpkg --add-architecture i386
    fi
    # Emulated, the i386 packages' own scripts run under the emulator too.
    [[ "$mode" != emulated ]] || fetch_emulator
    # apt's output only when it fails.
    local log
    log=$(mktemp)
    in_root bash -c \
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
    if [[ "$mode" == emulated ]]; then
        [[ -x "$emulator" ]] || { echo "wine32-root: no emulator in $root: fetch it with '$0 create'" >&2; exit 1; }
        environment=(SHELL_VIEWER_SLACK="$emulated_slack" "${environment[@]}")
    fi
    [[ "$PWD/" == "$top/"* ]] && here=$PWD
    # Files written into the checkout stay the caller's.
    if [[ -n "${SHELL_VIEWER_WINE32_USER:-}" ]]; then
        user=(setpriv --reuid="${SHELL_VIEWER_WINE32_USER%:*}" --regid="${SHELL_VIEWER_WINE32_USER#*:}" --clear-groups)
    fi
    SHELL_VIEWER_ROOT_SHARE="$top" in_root \
        "${user[@]}" env --chdir="$here" HOME=/tmp "${environment[@]}" "$@"
}

[[ $# -ge 1 ]] || usage
command=$1
shift
# Found once, before sudo, and handed on through it.
mode=${SHELL_VIEWER_WINE32_MODE:-}
case "$command" in
check) [[ $# -eq 0 ]] || usage; check ;;
mode) [[ $# -eq 0 ]] || usage; run_mode ;;
create)
    [[ $# -eq 0 ]] || usage
    if [[ -z "$mode" ]]; then
        mode=$(run_mode)
        [[ "$mode" != none ]] || { check; exit 1; }
    fi
    as_root create
    locked
    create
    ;;
run)
    if [[ -z "$mode" ]]; then
        mode=$(run_mode)
        [[ "$mode" != none ]] || { check >&2; exit 1; }
    fi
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
