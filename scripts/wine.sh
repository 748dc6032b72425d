#!/bin/sh -e
# wine.sh <program> [argument]...: runs a Windows program under in-prefix.sh.
# The server has to outlast its programs, or the services would end with them.
"$WINESERVER" -p
exec "$WINE" "$@"
