#!/usr/bin/env bash
# check-standin.sh <folder>: no binary linked over the stand-in takes from the system a function that the
# stand-in replaces. The linker would not say so, and the tests would pass over Wine's pretence.
set -euo pipefail
. "$(dirname "$0")/common.sh"

replaced=$(objdump -p "$1/standin.dll" | sed -nE '/Ordinal\/Name Pointer/,/^$/s/^\s+\[ *[0-9]+\] ([^@]+).*/\1/p')
[ -n "$replaced" ] || fail "the stand-in exports nothing"

problems=$(
    for file in "$1"/*.exe "$1"/*.dll; do
        [ "${file##*/}" != standin.dll ] || continue
        list_imports "$file" | { grep -v '^standin\.dll ' | grep -wFf <(echo "$replaced") || true; } |
            sed "s/^/${file##*/} bypasses the stand-in: /"
    done
)
[ -z "$problems" ] || fail $'\n'"$problems"
