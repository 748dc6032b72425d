#!/bin/sh -e
# own-port.sh <command>...: runs a command that needs the chat port to itself: in a network of its own where
# the machine allows that, else when its turn has come.
as_root=--map-root-user
[ "$(id -u)" != 0 ] || as_root=
if unshare $as_root --net ip link set lo up 2>/dev/null; then
    exec unshare $as_root --net sh -ec 'ip link set lo up; export OWN_NETWORK=1; exec "$@"' sh "$@"
fi
exec flock --close "${TMPDIR:-/tmp}/larkspire-chat-port.lock" "$@"
