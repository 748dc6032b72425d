#!/usr/bin/env bash
# check-displays.sh <x86|x64> <count>: starts that many tests' surroundings at once, some of them in a network
# of their own where the machine allows it, and checks that each one's X display is its own.
set -euo pipefail
. "$(dirname "$0")/common.sh"
target=$1 count=$2
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Each marks its display's root window, waits while the others start, and reads the mark back.
probe='xprop -root -f LARKSPIRE_PROBE 8s -set LARKSPIRE_PROBE "$SCRATCH" && sleep 3 &&
    [ "$(xprop -root LARKSPIRE_PROBE)" = "LARKSPIRE_PROBE(STRING) = \"$SCRATCH\"" ] &&
    ! XAUTHORITY=/nonexistent xprop -root >/dev/null 2>&1 && echo "$DISPLAY"'
# A third of them have their X server in a network of their own, and a third only their programs, as the
# chats' tests do.
own_network=()
! unshare --net true 2>/dev/null || own_network=(unshare --net)
for n in $(seq "$count"); do
    outside=() inside=()
    case $((n % 3)) in
    1) outside=("${own_network[@]}") ;;
    2) inside=("${own_network[@]}") ;;
    esac
    "${outside[@]}" "$ROOT/scripts/in-prefix.sh" "$target" 60 "${inside[@]}" sh -c "$probe" >"$results/$n" 2>&1 &
done
failed=0
for job in $(jobs -p); do wait "$job" || failed=$((failed + 1)); done
[ $failed = 0 ] || { cat "$results"/*; fail "$failed of $count displays were not their own"; }
displays=$(grep -h "^:" "$results"/* | sort -u | wc -l)
[ "$displays" = "$count" ] || fail "$count tests at once had only $displays displays"
how="with no network of their own"
[ ${#own_network[@]} = 0 ] || how="two thirds of them with a network of their own"
echo "$count tests at once, $how: each had a display of its own"
