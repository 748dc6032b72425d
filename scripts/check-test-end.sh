#!/usr/bin/env bash
# check-test-end.sh <x64 test program>: a test keeps its verdict where the Unix side of a process's end is slow.
# Wine's server kills a process that is still ending half a second after its last thread, and on a busy machine
# a test was killed so after it had passed. Here a library's end in the test's process takes two seconds.
set -euo pipefail
. "$(dirname "$0")/common.sh"
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gcc -shared -fPIC -O2 -x c -o "$work/slow-end.so" - <<'EOF'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Only in the process whose name starts with $SLOW_END.
__attribute__((destructor)) static void end_slowly(void) {
    const char* prefix = getenv("SLOW_END");
    char name[32] = "";
    FILE* file = fopen("/proc/self/comm", "r");
    if (!file)
        return;
    if (prefix && fgets(name, sizeof name, file) && strncmp(name, prefix, strlen(prefix)) == 0)
        sleep(2);
    fclose(file);
}
EOF

# A test that runs nothing fails with 1; killed, it would end with 137.
status=0
name=$(basename "$program" .exe)
LD_PRELOAD=$work/slow-end.so SLOW_END=${name:0:14} "$ROOT/scripts/in-prefix.sh" x64 60 "$ROOT/scripts/wine.sh" \
    "$program" --test-case=no-such-test >"$work/log" 2>&1 || status=$?
[ $status = 1 ] || fail "a test whose process ends slowly ended with $status, not 1: $(cat "$work/log")"
echo "A test whose process ends slowly keeps its verdict"
