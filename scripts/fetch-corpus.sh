#!/usr/bin/env bash
# Unpacks the test images of Debian's gdk-pixbuf-tests package (crashers,
# truncated and randomly modified files, overflowing dimensions, for every
# common format) into DIR/images. Nothing of it is kept in the repository.
# Usage: scripts/fetch-corpus.sh DIR
set -euo pipefail
dir="$1"
[ -f "$dir/.complete" ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
if ! apt-get download gdk-pixbuf-tests >/dev/null 2>&1; then
  $sudo apt-get update -qq
  apt-get download gdk-pixbuf-tests >/dev/null 2>&1
fi
dpkg -x gdk-pixbuf-tests_*.deb package
mv package/usr/libexec/installed-tests/gdk-pixbuf/test-images images
rm -rf package gdk-pixbuf-tests_*.deb
touch .complete
