#!/usr/bin/env bash
# Provides build/tools/x86-runner/wine32, which starts 32-bit Wine: directly where the kernel executes
# 32-bit programs, otherwise under user-mode emulation.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
here=$ROOT/scripts/x86-runner
runner=$BUILD/tools/x86-runner
mkdir -p "$runner"

if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    # Not a link: Wine finds its own files from the path that it was started by.
    rm -f "$runner/wine32"
    printf '#!/bin/sh\nexec /usr/lib/wine/wine "$@"\n' >"$runner/wine32"
    chmod +x "$runner/wine32"
    exit
fi

if [ ! -x "$runner/qemu-i386" ]; then
    echo "This kernel runs no 32-bit programs: fetching an emulator"
    # Wine does not run under the release's own version 7.2.
    debian_download "$runner" deb bookworm-backports download qemu-user/bookworm-backports
    dpkg-deb --fsys-tarfile "$runner"/qemu-user_*.deb | tar -x -C "$runner" --strip-components=3 ./usr/bin/qemu-i386
    rm "$runner"/qemu-user_*.deb
fi
[ "$runner/shim.so" -nt "$here/shim.c" ] ||
    gcc -m32 -O2 -shared -fPIC -nostdlib -fno-builtin -fno-stack-protector "$here/shim.c" -o "$runner/shim.so"
cmp -s "$here/wine32" "$runner/wine32" || cp --remove-destination "$here/wine32" "$runner/"
