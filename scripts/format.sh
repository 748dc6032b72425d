#!/usr/bin/env bash
# format.sh [--check]: lays out the sources as .clang-format says, or only checks that they are.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" != --check ] || mode=(--dry-run --Werror)
find src standin tests bench scripts -name '*.cpp' -o -name '*.h' -o -name '*.c' | xargs -P "$(nproc)" -n 20 clang-format "${mode[@]}"
