#!/usr/bin/env bash
# A brand-new minimal Debian in a directory, to try the project as a new
# machine would see it: nothing installed beyond debootstrap's minbase, no
# display, a clean environment. Needs root.
#
#   tools/fresh-root.sh create DIR [SUITE]  a fresh minbase root of SUITE in
#                                           DIR: bookworm (the default),
#                                           trixie or forky
#   tools/fresh-root.sh run DIR CMD...      runs CMD inside DIR (working
#                                           directory /), returns its status
#   tools/fresh-root.sh remove DIR          unmounts what is left and deletes DIR
#
# create unpacks a cached copy of debootstrap's result if there is one (one
# per suite, made by the first create; remade when a month old), then gives
# the root the suite's sources on this machine's Debian mirror. run mounts
# /proc, /sys, /dev, /dev/pts, a private /dev/shm and a tmpfs on /tmp, runs
# CMD with only PATH, HOME and LANG set, and on every way out stops what CMD
# left running in the root and unmounts. One run at a time per root.
#
# Environment: SHELL_VIEWER_ROOT_CACHE, the folder of the cached roots
#   (default /var/cache/shell-viewer-ci; SUITE-minbase.tar.gz in it);
#   SHELL_VIEWER_APT_ARCHIVES, if set, a folder that run mounts as the root's
#   downloaded-package cache (a folder a suite), so that roots made one after
#   another fetch each package once; SHELL_VIEWER_ROOT_SHARE, if set, a folder
#   of this machine that run mounts at the same path inside the root (a
#   checkout and its builds, for programs the root alone can run);
#   SHELL_VIEWER_ROOT_I386_EMULATOR, if set, a static qemu-i386 of this
#   machine: run then enters a user and mount namespace of its own, whose own
#   binfmt_misc hands i386 programs to it, and chroots from there, for a
#   kernel that runs no 32-bit code (Linux 6.7 or later: a binfmt_misc per
#   user namespace). This machine's binfmt_misc is never touched.
set -euo pipefail

cache_dir="${SHELL_VIEWER_ROOT_CACHE:-/var/cache/shell-viewer-ci}"
host_sources=/etc/apt/sources.list.d/debian.sources
# A root made here carries this file from the start ("ready" once complete);
# remove and create only touch such roots, run only complete ones.
marker=.shell-viewer-fresh-root

die() {
    echo "fresh-root: $*" >&2
    exit 1
}

usage() {
    echo "usage: $0 create DIR [bookworm|trixie|forky] | run DIR CMD... | remove DIR" >&2
    exit 2
}

# The archive this machine's apt takes SUITE (bookworm, bookworm-security)
# from: the URIs of the first deb822 stanza, or sources.list line, naming it.
host_archive() {
    local suite=$1 uri=""
    if [[ -f "$host_sources" ]]; then
        uri=$(awk -v want="$suite" '
            function found() { return (" " suites " ") ~ (" " want " ") && uris != "" }
            /^[[:space:]]*$/ { if (found()) { print uris; exit } uris = ""; suites = ""; next }
            /^URIs:/ { uris = $2 }
            /^Suites:/ { suites = $0; sub(/^Suites:[[:space:]]*/, "", suites) }
            END { if (found()) print uris }
        ' "$host_sources" | head -n 1)
    fi
    if [[ -z "$uri" && -f /etc/apt/sources.list ]]; then
        uri=$(awk -v want="$suite" '$1 == "deb" && $3 == want { print $2; exit }' /etc/apt/sources.list)
    fi
    echo "$uri"
}

debian_mirror() {
    local uri
    uri=$(host_archive bookworm)
    echo "${uri:-http://deb.debian.org/debian}"
}

security_mirror() {
    local uri
    uri=$(host_archive bookworm-security)
    echo "${uri:-http://deb.debian.org/debian-security}"
}

# The suite's apt sources on this machine's mirrors: the release, its updates
# and its security archive. Testing has neither updates nor (usefully)
# security: it moves on instead.
write_sources() {
    local dir=$1 suite=$2 suites=$2
    [[ "$suite" == forky ]] || suites="$suite $suite-updates"
    rm -f "$dir/etc/apt/sources.list"
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$(debian_mirror)" "$suites"
        if [[ "$suite" != forky ]]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                "$(security_mirror)" "$suite"
        fi
    } >"$dir/etc/apt/sources.list.d/debian.sources"
    if [[ "$suite" == forky ]]; then
        # The mirror this machine reaches is a dated snapshot. A release's
        # Release file stays valid, but testing's says it expires within a
        # week, and apt then refuses the whole suite. Only this root, only
        # for that.
        printf '// The mirror is a dated snapshot: testing'"'"'s Release file is past its Valid-Until.\nAcquire::Check-Valid-Until "false";\n' \
            >"$dir/etc/apt/apt.conf.d/10snapshot-mirror"
    fi
}

require_root() {
    [[ $(id -u) -eq 0 ]] || die "needs root (it mounts and chroots)"
}

# Absolute path of DIR, which need not exist yet; never the file system root.
root_path() {
    local dir
    dir=$(realpath -m -- "$1")
    [[ "$dir" != / ]] || die "refusing to use / as a fresh root"
    echo "$dir"
}

# Processes whose root directory is DIR: what a run left behind.
processes_in() {
    find /proc -mindepth 2 -maxdepth 2 -name root -lname "$1" -printf '%h\n' 2>/dev/null |
        cut -d/ -f3 || true # find meets processes that end as it looks
}

stop_processes_in() {
    local dir=$1 pids
    pids=$(processes_in "$dir")
    [[ -z "$pids" ]] && return 0
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null || true
    for _ in $(seq 50); do
        pids=$(processes_in "$dir")
        [[ -z "$pids" ]] && return 0
        sleep 0.1
    done
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
    sleep 0.2
}

# Everything mounted at or under DIR, deepest first.
mounts_under() {
    local dir=$1
    awk '{ print $5 }' /proc/self/mountinfo |
        awk -v dir="$dir" '$0 == dir || index($0, dir "/") == 1' |
        awk '{ print length($0) " " $0 }' | sort -rn | cut -d' ' -f2-
}

unmount_all() {
    local dir=$1 target
    stop_processes_in "$dir"
    # A mount can sit on another at the same place: repeat until none is left.
    for _ in 1 2 3; do
        while read -r target; do
            [[ -z "$target" ]] && continue
            umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null || true
        done < <(mounts_under "$dir")
        [[ -z "$(mounts_under "$dir")" ]] && return 0
    done
    die "could not unmount everything under $dir: $(mounts_under "$dir" | tr '\n' ' ')"
}

remove_root() {
    local dir=$1
    [[ -e "$dir" ]] || return 0
    [[ -e "$dir/$marker" ]] || [[ -z "$(ls -A "$dir")" ]] ||
        die "$dir is not a root made by $0; not deleting it"
    unmount_all "$dir"
    # The marker last, so that an interrupted removal can be taken up again.
    # --one-file-system: never reach through a mount that is somehow left.
    find "$dir" -mindepth 1 -maxdepth 1 ! -name "$marker" -exec rm -rf --one-file-system -- {} +
    rm -rf -- "$dir"
}

debootstrap_root() {
    local dir=$1 suite=$2 mirror script=()
    if ! command -v debootstrap >/dev/null; then
        echo "fresh-root: installing debootstrap"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
    fi
    mirror=$(debian_mirror)
    # Bookworm's debootstrap predates forky; testing is made as unstable is.
    [[ -e "/usr/share/debootstrap/scripts/$suite" ]] || script=(/usr/share/debootstrap/scripts/sid)
    echo "fresh-root: debootstrap --variant=minbase $suite from $mirror"
    debootstrap --variant=minbase "$suite" "$dir" "$mirror" "${script[@]}" >"$dir.debootstrap.log" 2>&1 || {
        tail -n 20 "$dir.debootstrap.log" >&2
        die "debootstrap failed (log: $dir.debootstrap.log)"
    }
    rm -f "$dir.debootstrap.log"
}

create_root() {
    local dir=$1 suite=$2 fresh_cache=""
    local cache="$cache_dir/$suite-minbase.tar.gz"
    remove_root "$dir"
    mkdir -p "$dir"
    : >"$dir/$marker"
    if [[ -f "$cache" ]] && [[ -n "$(find "$cache" -mtime -30)" ]]; then
        tar --numeric-owner -xzpf "$cache" -C "$dir"
    else
        debootstrap_root "$dir" "$suite"
        # The downloaded .debs: a new machine does not have them.
        find "$dir/var/cache/apt/archives" -name '*.deb' -delete
        fresh_cache=yes
    fi
    if [[ -n "$fresh_cache" ]]; then
        mkdir -p "$(dirname "$cache")"
        tar --numeric-owner --exclude="./$marker" -czpf "$cache.$$.partial" -C "$dir" .
        mv "$cache.$$.partial" "$cache"
    fi

    write_sources "$dir" "$suite"
    # A throwaway root needs no protection against power loss: dpkg unpacks
    # without syncing every file, as in Debian's own build chroots.
    echo force-unsafe-io >"$dir/etc/dpkg/dpkg.cfg.d/shell-viewer-unsafe-io"
    # A chroot has no init: packages must not try to start daemons in it.
    printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
    chmod 755 "$dir/usr/sbin/policy-rc.d"
    echo ready >"$dir/$marker"
}

run_in_root() {
    local dir=$1 status=0
    shift
    [[ $# -gt 0 ]] || usage
    [[ "$(cat "$dir/$marker" 2>/dev/null)" == ready ]] || die "$dir is not a root made by '$0 create'"
    exec 9<"$dir/$marker"
    flock -n 9 || die "another run is using $dir"
    # Leftovers of an interrupted run first.
    unmount_all "$dir"
    trap 'unmount_all "$dir"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    mount -t proc proc "$dir/proc"
    mount --bind /sys "$dir/sys"
    mount --bind /dev "$dir/dev"
    # Private before anything is mounted below it, or on a host whose mounts
    # are shared the mounts below would appear in the host's /dev too.
    mount --make-private "$dir/dev"
    mount --bind /dev/pts "$dir/dev/pts"
    # Mesa, Xvfb and SDL share memory through /dev/shm.
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$dir/dev/shm"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dir/tmp"
    if [[ -n "${SHELL_VIEWER_APT_ARCHIVES:-}" ]]; then
        # Downloaded packages shared between roots (CI makes several): only
        # what apt fetches, never what is installed.
        local archives
        archives="$SHELL_VIEWER_APT_ARCHIVES/$(. "$dir/etc/os-release" && echo "${VERSION_CODENAME:-unknown}")"
        mkdir -p "$archives/partial"
        mount --bind "$archives" "$dir/var/cache/apt/archives"
    fi
    if [[ -n "${SHELL_VIEWER_ROOT_SHARE:-}" ]]; then
        local share
        share=$(realpath -e -- "$SHELL_VIEWER_ROOT_SHARE")
        [[ "$share" != / ]] || die "refusing to share / with a root"
        mkdir -p "$dir$share"
        mount --bind "$share" "$dir$share"
    fi
    cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true

    # In the background so that a signal to this script is handled at once
    # (the trap stops CMD); standard input stays CMD's.
    local clean_env=(env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
        HOME=/root LANG=C.UTF-8)
    if [[ -n "${SHELL_VIEWER_ROOT_I386_EMULATOR:-}" ]]; then
        i386_namespace "$dir" "${clean_env[@]}" chroot "$dir" "$@" 9>&- <&0 &
    else
        "${clean_env[@]}" chroot "$dir" "$@" 9>&- <&0 &
    fi
    wait $! || status=$?
    return "$status"
}

# What runs first in the namespace: it waits until its user ids are mapped,
# mounts the namespace's own binfmt_misc inside the root (over the root's
# /proc/sys/fs/binfmt_misc, in this mount namespace only), registers the
# emulator for i386 ELF executables, and becomes the command.
# Flags: F, the emulator is opened now, from this machine's path, so the
# root need not hold it; P, a program sees the argv[0] it was started with.
# shellcheck disable=SC2016 # expanded by the namespace's shell
i386_namespace_start='
set -euo pipefail
sync=$1 emulator=$2 dir=$3
shift 3
exec 3<"$sync/mapped"
echo unshared >"$sync/ready"
read -r mapped <&3
exec 3<&-
[[ "$mapped" == mapped ]]
binfmt="$dir/proc/sys/fs/binfmt_misc"
mount -t binfmt_misc binfmt_misc "$binfmt"
printf %s ":i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$emulator:FP" \
    >"$binfmt/register"
exec "$@"
'

# i386_namespace DIR CMD...: CMD in a new user namespace whose ids are this
# machine's own, one to one (files keep their owners; the caller's user can be
# taken on inside), with a mount namespace and binfmt_misc of its own.
# unshare(1) maps only one id by itself, and newuidmap would need /etc/subuid:
# this script, root in the parent namespace, writes the whole map.
i386_namespace() {
    local dir=$1 sync child ready=""
    shift
    [[ -x "$SHELL_VIEWER_ROOT_I386_EMULATOR" ]] ||
        die "no emulator at $SHELL_VIEWER_ROOT_I386_EMULATOR"
    sync=$(mktemp -d)
    mkfifo "$sync/ready" "$sync/mapped"
    # Both ends held open here: neither side's open waits for the other, and
    # a namespace that never starts shows as a read that times out.
    exec 5<>"$sync/ready" 6<>"$sync/mapped"
    unshare --user --mount --propagation private -- \
        bash -c "$i386_namespace_start" i386-namespace "$sync" \
        "$(realpath -e -- "$SHELL_VIEWER_ROOT_I386_EMULATOR")" "$dir" "$@" 5>&- 6>&- &
    child=$!
    read -r -t 60 -u 5 ready || true
    if [[ "$ready" != unshared ]]; then
        kill "$child" 2>/dev/null || true
        rm -rf "$sync"
        die "no user namespace came up for the i386 emulator"
    fi
    echo "0 0 4294967295" >"/proc/$child/uid_map"
    echo "0 0 4294967295" >"/proc/$child/gid_map"
    echo mapped >&6
    exec 5>&- 6>&-
    rm -rf "$sync"
    wait "$child"
}

[[ $# -ge 2 ]] || usage
command=$1
dir=$(root_path "$2")
shift 2
require_root
case "$command" in
create)
    [[ $# -le 1 ]] || usage
    suite=${1:-bookworm}
    case "$suite" in bookworm | trixie | forky) ;; *) usage ;; esac
    create_root "$dir" "$suite"
    ;;
run) run_in_root "$dir" "$@" ;;
remove) [[ $# -eq 0 ]] || usage; remove_root "$dir" ;;
*) usage ;;
esac
