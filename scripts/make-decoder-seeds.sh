#!/usr/bin/env bash
# Writes the decoder fuzzer's seed corpus: one tiny valid file per variant of
# every listed format, made with ImageMagick.
# Usage: scripts/make-decoder-seeds.sh DIR
set -euo pipefail
mkdir -p "$1"
cd "$1"
g='gradient:red-blue'
convert -size 7x5 "$g" s.png
convert -size 7x5 "$g" -type Palette s8.png
convert -size 9x6 "$g" s.jpg
convert -size 9x6 "$g" -interlace JPEG s-progressive.jpg
convert -size 9x6 gradient:gray s-gray.jpg
convert -size 9x6 "$g" -colorspace CMYK s-cmyk.jpg
convert -size 6x4 "$g" s.gif
convert -size 6x4 "$g" s.bmp
convert -size 6x4 "$g" -type Palette s8.bmp
convert -size 5x4 "$g" s.ppm
convert -size 5x4 "$g" -compress none s-ascii.ppm
convert -size 5x4 gradient:gray s.pgm
convert -size 8x4 pattern:checkerboard -monochrome s.pbm
convert -size 5x4 "$g" s.tiff
convert -size 5x4 "$g" -compress lzw s-lzw.tiff
convert -size 8x8 pattern:checkerboard -monochrome s.xbm
convert -size 4x4 "$g" -colors 4 s.xpm
