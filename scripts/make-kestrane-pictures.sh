#!/usr/bin/env bash
# Renders Kestrane's list pictures from their drawing, and cuts the two button icons out of them.
set -euo pipefail
. "$(dirname "$0")/common.sh"
install_packages librsvg2-bin icoutils imagemagick

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$ROOT/src/kestrane/pictures"

rsvg-convert -w 96 -h 16 rows.svg -o "$work/rows.png"
convert "$work/rows.png" -background magenta -flatten -alpha off -colors 16 -type Palette -compress none BMP3:rows.bmp

# button_icon <name> <index of its picture>
button_icon() {
    convert "$work/rows.png" -crop "16x16+$(($2 * 16))+0" +repage -background none -extent 93x16 "PNG32:$work/$1.png"
    icotool --create --bit-depth 8 --output "$1.ico" "$work/$1.png"
}
button_icon grant 2
button_icon deny 3
