#!/usr/bin/env bash
# ./bench.sh [name]
# Prints a line a figure: its name, the ratio of two things measured side by side, and the target.
set -euo pipefail
. "$(dirname "$0")/scripts/common.sh"

{ build x64 && prepare_template x64; } >&2
benchmarks=("$BUILD"/x64/bin/bench_${1:-*}.exe)
[ -e "${benchmarks[0]}" ] || fail "there is no benchmark '$1'; bench/CMakeLists.txt lists them"
for benchmark in "${benchmarks[@]}"; do
    WINEDEBUG=-all "$ROOT/scripts/in-prefix.sh" x64 900 "$ROOT/scripts/wine.sh" "$benchmark" | tr -d '\r'
done
