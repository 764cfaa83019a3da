#!/usr/bin/env bash
# Checks that the program's includes point one way, as the Layout in
# docs/architecture.md says: each part includes its own headers and those of
# the parts below it, never one above; and only the Linux backend
# (platform/sdl/) sees SDL or Xlib.
# Usage: tools/check-includes.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# The parts a part's files may include, its own first.
declare -A allowed=(
    [app]="app render trackball model state platform"
    [render]="render model state platform"
    [trackball]="trackball state platform"
    [model]="model state platform"
    [state]="state platform"
    [platform]="platform"
)

faults=0
checked=0
while IFS= read -r file; do
    part=${file%%/*}
    ((checked += 1))
    while IFS=: read -r line include; do
        target=${include%%/*}
        # A header beside the file, or one outside the program's parts.
        [[ "$include" == */* && -v allowed[$target] ]] || continue
        if [[ " ${allowed[$part]} " != *" $target "* ]]; then
            echo "$file:$line: $part/ includes \"$include\", from $target/ above it" >&2
            ((faults += 1))
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
        sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
    if [[ "$file" != platform/sdl/* ]] &&
        native=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(SDL|X11/)' "$file"); then
        echo "$native" | sed "s|^\([0-9]*\):\(.*\)|$file:\1: \2: only platform/sdl/ sees SDL and Xlib|" >&2
        ((faults += 1))
    fi
done < <(git ls-files -- "${!allowed[@]}" | grep -E '\.(c|cpp|h)$')

if ((faults > 0)); then
    echo "Includes: $faults include(s) against the one-way rule" >&2
    exit 1
fi
echo "Includes: $checked files include only their own part and the parts below it"
