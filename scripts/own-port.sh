#!/bin/sh -e
# own-port.sh <command>...: runs a command that needs the chat port to itself: in a network of its own where
# the machine allows that, else when its turn has come.
# In a network of its own, names are asked of a name server at $NAME_SERVER that a test may run. A test that
# needs that (NEEDS_OWN_NETWORK set) is skipped, with exit code 77, where there is no network of its own.
as_root=--map-root-user
[ "$(id -u)" != 0 ] || as_root=
if unshare $as_root --net --mount ip link set lo up 2>/dev/null; then
    exec unshare $as_root --net --mount sh -ec '
        ip link set lo up
        export OWN_NETWORK=1 NAME_SERVER=127.0.0.1
        # Without the file the resolver asks the same address, with its default two tries. The most tries
        # keep a lookup waiting for longer than the test that counts the lookups left behind.
        if [ -e /etc/resolv.conf ]; then
            conf=$(mktemp)
            printf "nameserver %s\noptions attempts:5\n" "$NAME_SERVER" >"$conf"
            mount --bind "$conf" /etc/resolv.conf
            rm "$conf"
        fi
        exec "$@"' sh "$@"
fi
if [ -n "${NEEDS_OWN_NETWORK:-}" ]; then
    echo "${0##*/}: skipped: this test needs a network of its own, which the machine refuses (unshare --net)" >&2
    exit 77
fi
exec flock --close "${TMPDIR:-/tmp}/larkspire-chat-port.lock" "$@"
