#!/usr/bin/env bash
# Fails when a C++ file of the checkout is not formatted as .clang-format
# says. clang-format's output differs between its major versions; the check
# runs with the one Debian 12 ships, 14, and is skipped where it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
    echo "check-format: $formatter (Debian 12's clang-format) is not installed here; the format is not checked"
    exit 0
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o \
        \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's|^\./||' | sort)
fi
if ! "$formatter" --dry-run --Werror "${files[@]}"; then
    echo "check-format: the files above are not formatted; run: $formatter -i FILE" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted as .clang-format says"
