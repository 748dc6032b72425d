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
use_wine "$target" "$SCRATCH/prefix"

clean_up() {
    stop_wine
    kill $(jobs -p) 2>/dev/null || true
    wait
    rm -rf "$SCRATCH"
}
trap clean_up EXIT

# Wine rewrites only the registry files, so the rest can be shared.
cp -al "$BUILD/prefixes/template-$target" "$WINEPREFIX"
cp --remove-destination "$BUILD/prefixes/template-$target"/*.reg "$WINEPREFIX"

mkfifo "$SCRATCH/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -extension GLX 3>"$SCRATCH/display" >"$SCRATCH/xvfb.log" 2>&1 &
read -r display <"$SCRATCH/display" || fail "Xvfb does not start: $(cat "$SCRATCH/xvfb.log")"
# A zone other than UTC shows up a missing conversion.
export DISPLAY=:$display LC_ALL=C.UTF-8 TZ=JST-9

cd "$WINEPREFIX/drive_c"
status=0
timeout --kill-after=5 "$seconds" "$@" </dev/null || status=$?
[ $status != 124 ] || echo "Timed out after $seconds seconds." >&2
exit $status
