#!/usr/bin/env bash
# check-product.sh <folder>: every binary is one that Windows 2000 loads, and is hardened and stripped.
set -euo pipefail
. "$(dirname "$0")/common.sh"

problems=$(
    for file in "$1"/*.exe "$1"/*.dll; do
        [ -e "$file" ] || continue
        name=${file##*/}
        headers=$(objdump -p "$file")
        wanted=('file format pei-i386' 'symbols stripped' DYNAMIC_BASE NX_COMPAT
            'MajorSubsystemVersion\s+5' 'MinorSubsystemVersion\s+0' 'Entry 5 [0-9a-f]+ 0*[1-9a-f].* Base Relocation')
        if [[ $name = *.exe ]]; then
            wanted+=('Windows GUI')
            grep -q asInvoker "$file" || echo "$name has no manifest"
        fi
        for pattern in "${wanted[@]}"; do
            grep -qE "$pattern" <<<"$headers" || echo "$name: its headers lack '$pattern'"
        done
        list_imports "$file" | { grep -vxFf "$ROOT/scripts/windows2000-imports.txt" || true; } |
            sed "s/^/$name imports what is not in windows2000-imports.txt: /"
    done
)
[ -z "$problems" ] || fail $'\n'"$problems"
