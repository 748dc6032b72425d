#!/usr/bin/env bash
# fetch-mbedtls.sh <folder>: unpacks Debian's source of Mbed TLS there, for the stand-in, unless that is done.
set -euo pipefail
. "$(dirname "$0")/common.sh"
[ ! -d "$1" ] || exit 0

mkdir -p "${1%/*}"
scratch=$(mktemp -d "$1.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
debian_download "$scratch" deb-src bookworm source --download-only mbedtls
mkdir "$scratch/source"
tar -xf "$scratch"/mbedtls_*.orig.tar.* -C "$scratch/source" --strip-components=1
mv -T "$scratch/source" "$1"
