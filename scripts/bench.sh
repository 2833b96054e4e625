#!/usr/bin/env bash
# Builds a Release build, makes the benchmark fixtures (once), runs every
# benchmark case and writes the table to bench/RESULTS.md.
# Usage: scripts/bench.sh [FIXTURE_DIR]   (default: build/bench-fixtures)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh libvips-tools libjpeg-turbo-progs findutils imagemagick \
  libheif-examples libavif-bin libjxl-tools librsvg2-bin libimage-exiftool-perl libraw-bin
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tembrisk_bench

fixtures="${1:-build/bench-fixtures}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
build/bench/tembrisk_bench fixtures "$fixtures"

table=$(build/bench/tembrisk_bench run "$fixtures" 2>/dev/null)
{
  echo "# Benchmark results"
  echo
  echo "Produced by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC')."
  echo
  echo "Machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), $(free -g | awk '/Mem:/ {print $2}') GiB, Linux $(uname -r); Qt $(qtpaths6 --qt-version 2>/dev/null || echo 6), libjpeg-turbo $(dpkg-query -W -f='${Version}' libturbojpeg0 2>/dev/null), vips $(dpkg-query -W -f='${Version}' libvips-tools 2>/dev/null)."
  echo
  echo "Each figure is the median of 3 to 5 runs in one process; each ratio compares figures of the same run. Thumbnails: 200 JPEG photos of 4000 x 3000 (and 200 PNGs of 800 x 600) into 128 x 128, with one worker per core (or one), against vipsthumbnail on one thread (VIPS_CONCURRENCY=1) and with its own threads, writing its thumbnails as JPEG; with the thumbnail cache off unless a row says otherwise (cold: an empty cache that the run fills; warm: that cache read back; off, cold and warm measured in turn). The library: 20,000 JPEGs of 320 x 240 (and 100,000 for scale); in the window (1200 x 800, icon & text at 128) with the 256 MB icon budget, three folder switches to 2,000 others in mid-run, and a jump to the middle row right after opening; stalls are the longest gaps of a 5 ms timer on the GUI thread. Listing: 100,000 empty files in 1,000 folders. Drawing: a window of 1200 x 800 on the offscreen platform. Pictures: one 4000 x 3000 photo encoded as HEIC (heif-enc -q 80), AVIF (avifenc -s 8) and JPEG XL (cjxl defaults), decoded whole in-process against each library's own tool writing raw pixels (avifdec on every core); an SVG illustration of 800 x 600 (2,500 curved shapes with gradients, 200 labels) drawn at 100 % and 400 % against rsvg-convert drawing the same size (and writing PNG); icons of 20 HEIC photos with and without a 320 x 240 embedded thumbnail, cache off; the photo with a Display P3 profile and without, drawn in turn 15 times each; shrinking to 688 x 516 compared with vips' Lanczos-3 reduction of the whole picture (the reference column: picking the nearest pixel); the photo enlarged to 11,548 x 8,661 as a PNG (173 MB) fitted to 1200 x 800 in a process of its own, against vipsthumbnail making a JPEG of it; a 640 x 480 GIF of 20 frames at 100 ms played in the window, processor time over wall time. Browsing: Space pressed every 400 ms through the 12-megapixel photos fitted (withinWxH) in the window, from the key to the picture painted, with the neighbours made ahead and without; Space held 2 s with repeats posted 30 times a second; opening the 20,000-image folder and the 100,000-file tree with a photo named that the walk lists last (the synchronous column: listing the tree alone); 1,000 JPEGs copied with cp into the open 20,000-image folder. Steps: a photo-like 9000 x 6000 PNG (54 megapixels) and 4000 x 3000 JPEG fitted in the window, then 50 %, 400 %, fit, 90°, 0° and 100 % through the window's combo boxes, each measured as how long the call held the GUI thread, the longest stall until the exact picture was on the screen, and the time until then against making the same picture alone; + held 2 s over the PNG with repeats posted 30 times a second; the window's width changed every 16 ms for 2 s over the fitted PNG. Photographer: one DNG with a 1600 x 1200 photo-like preview shown fitted into 1200 x 800 against the same preview as a JPEG (and against dcraw_emu -e writing the preview out); icons of 40 such DNGs against 40 such JPEGs, cache off; 20,000 photo-like 320 x 240 JPEGs whose EXIF dates are unrelated to their names sorted by date taken in the window (icon & text) until the order is final, against exiftool -fast2 -DateTimeOriginal reading the same folder. Files: 1,000 of the library's JPEGs moved out of the open folder (text only) with Move to Folder within one file system and from a tmpfs (/dev/shm) to the disk, until the list is empty, against mv (and cp -p then rm) of the same files."
  echo
  echo "$table"
} > bench/RESULTS.md
cat bench/RESULTS.md
