#!/usr/bin/env bash
# Writes the small files the decoder tests read for the formats that Qt cannot
# write (HEIF, AVIF, JPEG XL, WebP, TGA, animated GIF and WebP), each from the same
# 64 x 48 picture: a white top-left quarter over a red-to-blue gradient.
# Needs ImageMagick, libheif-examples, libavif-bin, libjxl-tools and webp.
# Usage: scripts/make-format-fixtures.sh DIR
set -euo pipefail
mkdir -p "$1"
cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 64x48 gradient:red-blue -fill white -draw "rectangle 0,0 31,23" "$work/base.png"
heif-enc -q 80 "$work/base.png" -o picture.heic >/dev/null
heif-enc -q 80 -t 32 "$work/base.png" -o thumbnailed.heic >/dev/null
avifenc -s 10 "$work/base.png" picture.avif >/dev/null
cjxl "$work/base.png" picture.jxl >/dev/null 2>&1
cwebp -quiet "$work/base.png" -o picture.webp
# Four frames of 16 x 12, red, green, blue and white, 100 ms each, looping.
for c in red green blue white; do convert -size 16x12 "xc:$c" "$work/$c.png"; done
convert -delay 10 -loop 0 "$work"/{red,green,blue,white}.png animated.gif
img2webp -loop 0 -lossless -d 100 "$work"/{red,green,blue,white}.png -o animated.webp >/dev/null 2>&1
convert "$work/base.png" -compress RLE -orient TopLeft picture.tga
