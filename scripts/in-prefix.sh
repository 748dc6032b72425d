#!/usr/bin/env bash
# in-prefix.sh <x86|x64> <seconds> <command>...
# Runs a command with a fresh Wine prefix, an X server and a scratch folder ($SCRATCH) of its own, and
# leaves nothing of them behind.
set -euo pipefail
. "$(dirname "$0")/common.sh"
target=$1 seconds=$2
shift 2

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

# failed_to_start: whether Wine failed to lay out a process of its own or the test's before the test began:
# one of its lines that say so comes before the test's first line, or the test wrote none.
failed_to_start() {
    awk '/^\[doctest\]/ { exit } /virtual_alloc_first_teb|start_services_process|^wine: / { found = 1; exit }
        END { exit !found }' "$SCRATCH/output"
}

# run_test: runs the command, and once more in a fresh prefix where Wine failed before the test began. The
# test's own failures are never tried again.
run_test() {
    local status=0
    # Into a file, since the programs' server outlives them and would hold a pipe open.
    timeout --kill-after=5 "$seconds" "$@" </dev/null >"$SCRATCH/output" 2>&1 || status=$?
    cat "$SCRATCH/output"
    if [ $status != 0 ] && [ $status != 124 ] && failed_to_start; then
        echo "Wine failed before the test began (exit $status): starting it once more" >&2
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
