#!/usr/bin/env bash
# make-icon.sh <drawing.svg>...: renders each drawing into the .ico file beside it.
set -euo pipefail
. "$(dirname "$0")/common.sh"
install_packages librsvg2-bin icoutils

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for drawing; do
    for size in 16 32 48; do
        rsvg-convert -w $size -h $size "$drawing" -o "$work/$size.png"
    done
    icotool --create --output "${drawing%.svg}.ico" "$work"/{16,32,48}.png
done
