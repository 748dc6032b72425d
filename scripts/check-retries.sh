#!/usr/bin/env bash
# check-retries.sh <x86|x64> <test program>: in-prefix.sh starts a test once more only where a line of Wine's
# proves that it failed to start a process before the test's own ran, and leaves a note of it; a crash is never
# started again, wherever its line comes. The program's first line is the one that in-prefix.sh looks for.
set -euo pipefail
. "$(dirname "$0")/common.sh"
target=$1 program=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export RETRY_NOTES=$work/notes

running='[testmain] the test is running'
unstarted='wine: could not load kernel32.dll, status c0000135'
crash='wine: Unhandled page fault on write access to 0000000000000000 at address 0000000140001010 (thread 0024)'
problems=()

# first_start <case> <retried: yes|no> <line>...: a command that writes those lines and fails on its first
# start, and passes on a second.
first_start() {
    local name=$1 retried=$2 status=0 notes
    shift 2
    TEST_NAME=$name "$ROOT/scripts/in-prefix.sh" "$target" 60 sh -c \
        '[ ! -e "$0" ] || exit 0; touch "$0"; printf "%s\n" "$@"; exit 1' "$work/$name.started" "$@" \
        >"$work/$name.log" 2>&1 || status=$?
    notes=$(cat "$RETRY_NOTES"/* 2>/dev/null | grep -cF "$name (exit 1): " || true)
    rm -rf "$RETRY_NOTES"
    case $retried,$status,$notes in
    yes,0,1 | no,1,0) ;;
    *) problems+=("$name: retried $retried expected, but exit $status and $notes notes: $(cat "$work/$name.log")") ;;
    esac
}
first_start "Wine failed before the test" yes "$unstarted"
first_start "Wine failed before the test, its services too" yes \
    "err:service:start_services_process Couldn't start services.exe: error 1359" "$running"
first_start "a program that the test started crashed before doctest wrote" no "$running" "$crash" "[doctest] doctest"
first_start "the test's own process crashed before its first line" no "$crash"
first_start "a crash beside a failure to start" no "$unstarted" "$crash"
first_start "a program that the test started failed to start" no "$running" "$unstarted"

# The real program writes that line before doctest's, and a test that it does not run fails and is not retried.
status=0
"$ROOT/scripts/in-prefix.sh" "$target" 60 "$ROOT/scripts/wine.sh" "$program" --test-case=no-such-test \
    >"$work/real.log" 2>&1 || status=$?
first=$(grep -m1 -F -e "$running" -e '[doctest]' "$work/real.log" || true)
[ "$status,$first" = "1,$running" ] && [ ! -d "$RETRY_NOTES" ] ||
    problems+=("$program: exit $status, its first line '$first': $(cat "$work/real.log")")

[ ${#problems[@]} = 0 ] || fail "$(printf '%s\n' "${problems[@]}")"
echo "Only a failure of Wine's before the test's first line was started once more, with a note"
