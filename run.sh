#!/usr/bin/env bash
# ./run.sh                        starts the time service and opens the time client
# ./run.sh <program> [argument]...  opens any program of the suite
# Installs what is missing, builds, and runs dist/wine in a Wine prefix that it keeps in build/.
set -euo pipefail
. "$(dirname "$0")/scripts/common.sh"

# Said before the build, which takes minutes.
[ -n "${DISPLAY:-}" ] || fail "the programs open windows, and DISPLAY is not set: run it on a desktop, or as" \
    "'xvfb-run -a ./run.sh ...' (Debian's xvfb) on a display that nobody sees. ./test.sh builds and tests without one."
build x86 x64

program=$(find "$ROOT/dist/wine" -iname "${1:-Yarrowen}" -o -iname "${1:-Yarrowen}.exe")
[ -n "$program" ] || fail "there is no program '$1'; there are:" $(basename -s .exe "$ROOT"/dist/wine/*.exe)

use_wine x64 "$BUILD/prefixes/run"
create_prefix

if [ $# = 0 ]; then
    # Both fail when an earlier run has done the work. Any other failure shows in the client.
    "$WINE" "$ROOT/dist/wine/Zembrook.exe" /install || true
    "$WINE" net start "Larkspire Time" >/dev/null 2>&1 || true
fi
exec "$WINE" "$program" "${@:2}"
