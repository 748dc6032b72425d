#!/usr/bin/env bash
# standin-exports.sh <.def file> <object>...: exports each Standin_Name under the system's Name.
# On x86 the @bytes suffix stays, or the linker would bind the programs to the system without a word.
set -euo pipefail
def=$1
shift
{
    echo EXPORTS
    nm --defined-only --extern-only "$@" | sed -nE 's/.* T _?Standin_(.*)/\1=Standin_\1/p'
} >"$def"
