#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need.
# Does nothing when every package is already installed.
# Usage: scripts/deps.sh [EXTRA_PACKAGE...]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-image-formats-plugins libgl-dev libturbojpeg0-dev libjpeg62-turbo-dev
  liblcms2-dev zlib1g-dev libpng-dev libgif-dev libwebp-dev libtiff-dev libheif-dev libavif-dev libjxl-dev libraw-dev libexiv2-dev qt6-svg-dev
  xvfb xauth dpkg-dev desktop-file-utils appstream
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
