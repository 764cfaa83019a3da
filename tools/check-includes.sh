#!/usr/bin/env bash
# Checks the includes of app/, render/, trackball/, model/, state/, platform/
# and tools/ against the Layout in docs/architecture.md:
# - each part includes its own headers and those of the parts below it, never
#   one above (tools/ sit above app/);
# - the program's parts see the platform only through its top-level headers
#   (platform.h, the contract; standard_error.h);
# - the core (platform/core/ and the top-level files of platform/) includes
#   no backend, and a backend (any other folder of platform/, with its
#   subfolders: platform/web/gl/ is the web backend's) no other backend;
# - a tool includes of platform/ only its top-level headers and the one
#   start-up, platform/sdl/platform_start.h;
# - SDL, Xlib and Wayland headers only in platform/sdl/, Emscripten's only in
#   platform/web/.
# Tests (tests/) include what they test, and are not checked.
# Usage: tools/check-includes.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# The parts a part's files may include, its own first.
declare -A allowed=(
    [tools]="tools app render trackball model state platform"
    [app]="app render trackball model state platform"
    [render]="render model state platform"
    [trackball]="trackball state platform"
    [model]="model state platform"
    [state]="state platform"
    [platform]="platform"
)

# Where a platform/ path belongs: "shared" (a top-level file), "core", or the
# backend's folder.
platform_area() {
    local rest=${1#platform/}
    if [[ "$rest" != */* ]]; then
        echo shared
    else
        echo "${rest%%/*}"
    fi
}

# Why a file may not include a platform/ header, or nothing when it may.
platform_fault() {
    local file=$1 include=$2
    local to
    to=$(platform_area "$include")
    case "$file" in
    platform/*)
        local from
        from=$(platform_area "$file")
        if [[ "$from" == shared || "$from" == core ]]; then
            if [[ "$to" != shared && "$to" != core ]]; then
                echo "the core includes the backend platform/$to/"
            fi
        elif [[ "$to" != shared && "$to" != core && "$to" != "$from" ]]; then
            echo "the backend platform/$from/ includes another, platform/$to/"
        fi
        ;;
    tools/*)
        if [[ "$to" != shared && "$include" != platform/sdl/platform_start.h ]]; then
            echo "a tool includes platform internals (only the contract and platform/sdl/platform_start.h)"
        fi
        ;;
    *)
        if [[ "$to" != shared ]]; then
            echo "the program sees the platform only through platform/'s top-level headers"
        fi
        ;;
    esac
}

# Why a file may not include a system header, or nothing when it may.
native_fault() {
    local file=$1 header=$2
    case "$header" in
    SDL* | X11/* | wayland-*)
        [[ "$file" == platform/sdl/* ]] || echo "only platform/sdl/ sees SDL, Xlib and Wayland"
        ;;
    emscripten* | webgl/*)
        [[ "$file" == platform/web/* ]] || echo "only platform/web/ sees Emscripten"
        ;;
    esac
}

# Why a file may not include a header of the program's parts ("..."), or
# nothing when it may.
quoted_fault() {
    local file=$1 include=$2
    local part=${file%%/*} target=${include%%/*}
    # A header beside the file, or one outside the program's parts.
    [[ "$include" == */* && -v allowed[$target] ]] || return 0
    if [[ " ${allowed[$part]} " != *" $target "* ]]; then
        echo "$part/ includes $target/, above it"
    elif [[ "$target" == platform ]]; then
        platform_fault "$file" "$include"
    fi
}

faults=0
checked=0
while IFS= read -r file; do
    ((checked += 1))
    while IFS=: read -r line header; do
        if [[ "$header" == \"* ]]; then
            why=$(quoted_fault "$file" "${header//\"/}")
        else
            why=$(native_fault "$file" "${header:1:-1}")
        fi
        if [[ -n "$why" ]]; then
            echo "$file:$line: $header: $why" >&2
            ((faults += 1))
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" |
        sed -E 's/^([0-9]*):[^"<]*("[^"]*"|<[^>]*>).*/\1:\2/')
done < <(git ls-files -- "${!allowed[@]}" | grep -E '\.(c|cpp|h)$')

if ((faults > 0)); then
    echo "Includes: $faults include(s) against the rules of tools/check-includes.sh" >&2
    exit 1
fi
echo "Includes: $checked files follow the layers, the core's and the backends' bounds"
