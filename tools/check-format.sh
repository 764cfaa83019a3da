#!/usr/bin/env bash
# Checks that every C and C++ source follows .clang-format; with --fix,
# rewrites the files that do not.
# Usage: tools/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-dependencies.sh --format >/dev/null
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if [[ "${1:-}" == --fix ]]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
    echo "Format: ${#files[@]} files follow .clang-format"
fi
