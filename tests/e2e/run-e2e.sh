#!/usr/bin/env bash
# End to end in a real X server: starts the built program under Xvfb on a
# folder of three plainly coloured images and drives it with the mouse as a
# user would, checking each step on a screenshot.
# Usage: run-e2e.sh PATH_TO_TEMBRISK
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"

# A portable copy: the settings file lies beside it. The wheel pages.
mkdir -p "$work/bin" "$work/pics"
cp "$program" "$work/bin/tembrisk"
printf 'LANG\tS\ten\nDLG_IL_MOUSE_WHEEL_MODE\tI\t2\nDLG_IMAGE_LIST_X\tI\t0\nDLG_IMAGE_LIST_Y\tI\t0\n' \
  > "$work/bin/tembrisk.ini"
convert -size 300x200 xc:'rgb(255,0,0)' "$work/pics/1.png"
convert -size 300x200 xc:'rgb(0,255,0)' "$work/pics/2.png"
convert -size 300x200 xc:'rgb(0,0,255)' "$work/pics/3.png"

cat > "$work/drive.sh" <<'DRIVE'
set -euo pipefail
work="$1"; here="$2"
fail() { echo "FAIL: $*" >&2; kill "$pid" 2>/dev/null || true; tail -120 "$work/stderr.txt" >&2; exit 1; }
# Share of the screen in exactly this colour.
share() {
  import -window root "$work/shot.png"
  convert "$work/shot.png" -fill black +opaque "$1" -fill white -opaque "$1" \
    -format '%[fx:mean]' info:
}
shows() { awk -v s="$(share "$1")" 'BEGIN { exit !(s > 0.03) }'; }
absent() { awk -v s="$(share "$1")" 'BEGIN { exit !(s < 0.001) }'; }
red='rgb(255,0,0)'; green='rgb(0,255,0)'; blue='rgb(0,0,255)'

"$work/bin/tembrisk" "$work/pics" 2>"$work/stderr.txt" &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" --name 'Tembrisk' | head -1 || true)
[ -n "$wid" ] || fail "no window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
viewX=$((X + WIDTH * 4 / 5)); viewY=$((Y + HEIGHT * 3 / 5))
listX=$((X + WIDTH / 8)); listY=$((Y + HEIGHT * 3 / 5))

shows "$red" || fail "the first image is not drawn"
echo "first image drawn"

xdotool mousemove "$viewX" "$viewY" click 1; sleep 0.5
shows "$green" && absent "$red" || fail "a click did not page to the second image"
echo "click paged"

xdotool click 5; sleep 0.5
shows "$blue" || fail "the wheel toward the user did not page on"
xdotool click 4; sleep 0.5
shows "$green" && absent "$blue" || fail "the wheel away did not page back"
echo "wheel paged"

before=$(xdotool search --onlyvisible --pid "$pid" '' | wc -l)
xdotool mousemove "$listX" "$listY" click 3; sleep 0.7
after=$(xdotool search --onlyvisible --pid "$pid" '' | wc -l)
[ "$after" -gt "$before" ] || fail "no context menu appeared"
import -window root "$work/menu.png"
xdotool key Escape; sleep 0.5
echo "context menu opened"

xdotool windowsize "$wid" 1000 520 windowmove "$wid" 30 40; sleep 1
python3 "$here/close-window.py" "$wid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the window did not close"
wait "$pid" || fail "the program exited with an error"
ini="$work/bin/tembrisk.ini"
grep -qP '^DLG_IMAGE_LIST_W\tI\t1000$' "$ini" || fail "width not saved: $(grep DLG_IMAGE_LIST_ "$ini")"
grep -qP '^DLG_IMAGE_LIST_H\tI\t520$' "$ini" || fail "height not saved"
grep -qP '^DLG_IMAGE_LIST_X\tI\t30$' "$ini" || fail "position not saved: $(grep DLG_IMAGE_LIST_ "$ini")"
grep -qP '^DLG_IL_MOUSE_WHEEL_MODE\tI\t2$' "$ini" || fail "wheel mode not kept"
echo "settings written on close"
DRIVE

xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/drive.sh" "$work" "$here"
echo "end-to-end test passed"
