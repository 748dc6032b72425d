#!/usr/bin/env bash
# Renews the README's gallery from the pictures that the dialog tests take.
set -euo pipefail
. "$(dirname "$0")/common.sh"
install_packages imagemagick

"$ROOT/test.sh" x64
mkdir -p "$ROOT/docs/screenshots"
for picture in $(grep -oE 'docs/screenshots/[a-z-]+\.png' "$ROOT/README.md"); do
    convert "$BUILD/x64/screenshots/$(basename "$picture" .png).bmp" -strip "$ROOT/$picture"
done
