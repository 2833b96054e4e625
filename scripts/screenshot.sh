#!/usr/bin/env bash
# Makes the README's screenshot: the viewer under Xvfb on a folder of
# generated pictures, in "icon & text" mode, saved as docs/screenshot.png.
# Usage: scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xdotool imagemagick
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target tembrisk

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/Pictures/2026" docs
cp build/tembrisk "$work/bin/"
printf 'LANG\tS\ten\nDLG_IL_LIST_VIEW_MODE\tI\t2\nDLG_IL_ICON_SIZE\tI\t1\nDLG_IL_ZOOM_TYPE\tI\t17\nDLG_IMAGE_LIST_X\tI\t0\nDLG_IMAGE_LIST_Y\tI\t0\nDLG_IMAGE_LIST_W\tI\t960\nDLG_IMAGE_LIST_H\tI\t540\nDLG_IL_SPLIT_SIZE0\tI\t330\nDLG_IL_SPLIT_SIZE1\tI\t600\n' \
  > "$work/bin/tembrisk.ini"
for i in $(seq -w 1 14); do
  convert -seed "$i" -size 480x320 plasma:fractal -blur 0x2 "$work/Pictures/2026/IMG_00$i.jpg"
done

xvfb-run -a -s "-screen 0 1024x600x24" bash -c '
  "$1/bin/tembrisk" "$1/Pictures" 2>/dev/null &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name Tembrisk | head -1)
  sleep 2
  import -window "$wid" "$1/shot.png"
  kill "$pid"
' _ "$work"
convert "$work/shot.png" -strip -colors 256 PNG8:docs/screenshot.png
echo "docs/screenshot.png: $(stat -c %s docs/screenshot.png) bytes"
