#!/bin/sh -e
# own-port.sh <command>...: runs a command that needs the chat port to itself: in a network of its own where
# the machine allows that, else when its turn has come.
if unshare --map-current-user --keep-caps --net ip link set lo up 2>/dev/null; then
    exec unshare --map-current-user --keep-caps --net sh -ec 'ip link set lo up; exec "$@"' sh "$@"
fi
exec flock --close "${TMPDIR:-/tmp}/larkspire-chat-port.lock" "$@"
