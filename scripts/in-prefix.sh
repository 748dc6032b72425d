#!/usr/bin/env bash
# in-prefix.sh <x86|x64> <seconds> <command>...
# Runs a command with a fresh Wine prefix, an X server and a scratch folder ($SCRATCH) of its own, and
# leaves nothing of them behind.
set -euo pipefail
. "$(dirname "$0")/common.sh"
target=$1 seconds=$2
shift 2
command="$*"

# Where a test that is started once more leaves a note of it.
RETRY_NOTES=${RETRY_NOTES:-$BUILD/retries}
export SCRATCH
SCRATCH=$(mktemp -d "$BUILD/prefixes/run.XXXXXX")
# Wine's own errors stay in the output, so that a failure of Wine can be told from the program's.
export WINEDEBUG=${WINEDEBUG:--all,err+all}
use_wine "$target" "$SCRATCH/prefix"

server=
clean_up() {
    stop_wine
    kill $server $(jobs -p) 2>/dev/null || true
    wait
    rm -rf "$SCRATCH"
}
trap clean_up EXIT

# new_prefix: a fresh copy of the template. Wine rewrites only the registry files, so the rest can be shared.
new_prefix() {
    rm -rf "$WINEPREFIX"
    cp -al "$BUILD/prefixes/template-$target" "$WINEPREFIX"
    cp --remove-destination "$BUILD/prefixes/template-$target"/*.reg "$WINEPREFIX"
}
new_prefix

# start_display: an X server for this test alone. Its number is held by a lock file, which is seen from every
# network namespace; a server that picks its own number (-displayfd) takes none, and judges a number free by an
# abstract socket, which belongs to one namespace. Only this test's clients have its cookie.
start_display() {
    local cookie number ready
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    export XAUTHORITY=$SCRATCH/xauthority
    # The server takes every cookie of its file, whatever display the entry names, and reads it only as it starts.
    : >"$XAUTHORITY"
    xauth -q add :0 . "$cookie"
    # A server that finds SIGUSR1 ignored sends it to its parent once it takes clients.
    trap 'ready=1' USR1
    for number in $(shuf -i 100-32767 -n 20); do
        ready=0
        # No repeat: on a busy machine a key's release may come late enough to make it repeat.
        (trap '' USR1 && exec Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -auth "$XAUTHORITY" -noreset \
            -extension GLX -r >"$SCRATCH/xvfb.log" 2>&1) &
        server=$!
        while [ $ready = 0 ] && kill -0 $server 2>/dev/null; do sleep 0.01; done
        if [ $ready = 1 ]; then
            trap - USR1
            xauth -q add ":$number" . "$cookie"
            export DISPLAY=:$number
            return
        fi
        wait $server || true
    done
    fail "Xvfb does not start: $(cat "$SCRATCH/xvfb.log")"
}
start_display
# A zone other than UTC shows up a missing conversion.
export LC_ALL=C.UTF-8 TZ=JST-9

# wine_failed_to_start: prints the line of Wine's that proves it failed to lay out a process before the test's
# own ran its first line, which tests/support/testmain.cpp writes first thing: a line that says so comes before
# that one, and no program crashed. The line of a crash in a program that the test starts may come before
# doctest's first, so a crash, wherever it comes, never counts as one.
wine_failed_to_start() {
    awk 'index($0, "[testmain] the test is running") { running = 1 }
        /Unhandled|unimplemented function|^err:seh:/ { crashed = 1 }
        /virtual_alloc_first_teb|start_services_process|^wine: could not (load kernel32|find BaseThreadInit)/ ||
            /^wine: failed to (create main module|map the shared user data)/ { if (!running && !proof) proof = $0 }
        END { if (crashed || !proof) exit 1; print proof }' "$SCRATCH/output"
}

# note_retry <status> <proof>: where a passing run shows it too, in the summary of test.sh.
note_retry() {
    mkdir -p "$RETRY_NOTES"
    printf '%s (exit %s): %s\n' "${TEST_NAME:-$command}" "$1" "$2" >"$(mktemp "$RETRY_NOTES/retry.XXXXXX")"
}

# run_test: runs the command, and once more in a fresh prefix where Wine failed before the test began. The
# test's own failures, and the crashes of any program, are never tried again.
run_test() {
    local status=0 proof
    # Into a file, since the programs' server outlives them and would hold a pipe open.
    timeout --kill-after=5 "$seconds" "$@" </dev/null >"$SCRATCH/output" 2>&1 || status=$?
    cat "$SCRATCH/output"
    if [ $status != 0 ] && [ $status != 124 ] && proof=$(wine_failed_to_start); then
        echo "Wine failed before the test began (exit $status: $proof): starting it once more" >&2
        note_retry $status "$proof"
        stop_wine
        new_prefix
        cd "$WINEPREFIX/drive_c"
        status=0
        timeout --kill-after=5 "$seconds" "$@" </dev/null || status=$?
    fi
    [ $status != 124 ] || echo "Timed out after $seconds seconds." >&2
    return $status
}

cd "$WINEPREFIX/drive_c"
status=0
run_test "$@" || status=$?
exit $status
