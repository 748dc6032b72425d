#!/usr/bin/env bash
# ./test.sh [x86|x64] [program]...
# Installs what is missing, builds, and runs the tests: all of them, or those of one target or some programs.
set -euo pipefail
. "$(dirname "$0")/scripts/common.sh"

targets=(x64 x86) programs=()
for argument; do
    case $argument in
    x86 | x64) targets=("$argument") ;;
    *) programs+=("${argument,,}") ;;
    esac
done

build "${targets[@]}"
NEEDS_OWN_NETWORK=1 "$ROOT/scripts/own-port.sh" true 2>/dev/null ||
    echo "test.sh: here a test cannot have a network of its own (unshare --net is refused), so the chats' tests" \
        "take turns at their port, and those that need a name server of their own are skipped" >&2
"$ROOT/scripts/format.sh" --check || fail "scripts/format.sh mends the layout"
for target in "${targets[@]}"; do
    prepare_template "$target"
done

# One run over both targets keeps every processor busy to the end.
printf 'subdirs(%s)\n' "${targets[@]}" >"$BUILD/CTestTestfile.cmake"
filter=$(IFS='|' && echo "^x../(${programs[*]:-.*})/")
# in-prefix.sh leaves a note of each test that it started once more, which ctest would hide where it passed.
rm -rf "$BUILD/retries"
status=0
ctest --test-dir "$BUILD" --tests-regex "$filter" --parallel "${JOBS:-$(nproc)}" --output-on-failure --no-tests=error ||
    status=$?
if [ -d "$BUILD/retries" ]; then
    echo "Started once more, since Wine failed to start a process before the test's own began:"
    cat "$BUILD"/retries/*
fi
exit $status
