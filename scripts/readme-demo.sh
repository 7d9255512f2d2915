#!/usr/bin/env bash
# Takes pictures of the real program at work and makes the README's GIF from them with
# kelvora-cli: starts build/app/kelvora on a virtual display with a short video, captures
# frames, edits, assembles and shows each page, taking a screenshot at every step.
# Writes docs/kelvora-demo.gif and the help pages' pictures docs/help/*-page.png.
# Needs xvfb, xdotool, ImageMagick and ffmpeg (all in scripts/packages.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
[[ -x build/app/kelvora && -x build/tools/kelvora-cli ]] || scripts/setup.sh kelvora kelvora-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A zoom into the Mandelbrot set whose colours turn as it plays.
ffmpeg -v error -y -f lavfi -i "mandelbrot=size=320x240:rate=10:end_pts=40:end_scale=0.3" -t 6 \
  -vf "hue=h=t*50" -pix_fmt yuv420p "$work/mandelbrot.mp4"

# The tour, run inside the virtual display.
cat >"$work/tour.sh" <<'TOUR'
set -euo pipefail
work=$1 root=$2
shot=0
snap() { # [NAME]: a picture of the main window; NAME also keeps it as a help picture
  sleep "${pause:-0.6}"
  import -window root -crop "$geometry" +repage "$work/shot$(printf %03d $shot).png"
  [[ -z ${1:-} ]] || cp "$work/shot$(printf %03d $shot).png" "$work/$1.png"
  shot=$((shot + 1))
}
click() { xdotool mousemove --sync $((left + $1)) $((top + $2)) click 1; }
cd "$work"  # the AVI export page browses the folder the program starts in
XDG_CACHE_HOME=$work/cache "$root/build/app/kelvora" "$work/mandelbrot.mp4" 2>"$work/kelvora.log" &
pid=$!
for _ in $(seq 50); do
  wid=$(xdotool search --onlyvisible --name '^Kelvora 7.0$' 2>/dev/null | head -1) && [[ -n $wid ]] && break
  sleep 0.2
done
sleep 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
left=$X top=$Y geometry=${WIDTH}x${HEIGHT}+$X+$Y
xdotool mousemove $((left + WIDTH - 5)) $((top + HEIGHT - 5))
click 375 41  # Stop: back to the first frame
snap
# Video: step through the video, capturing as we go.
for steps in 6 8 8 8 8 8; do
  for _ in $(seq "$steps"); do xdotool key Right; sleep 0.05; done
  pause=0.4 snap
  click 579 41
  pause=0.4 snap
done
snap video-page
# Images manager: the second frame, turned upside down in the preview.
click 344 12
click 110 180
snap
click 430 37
snap
click 300 95
snap images-manager-page
# GIF manager: the captured frames loaded into the animation.
click 450 12
snap
click 250 41
pause=1.5 snap
click 300 120
snap gif-manager-page
click 538 12
snap avi-export-page
kill "$pid"
wait "$pid" || true
TOUR
xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/tour.sh" "$work" "$root"
cp "$work"/*-page.png docs/help/
# The README's GIF: every screenshot, at 720 pixels wide, half a second each.
mkdir -p "$work/small"
for f in "$work"/shot*.png; do convert "$f" -resize 720x "$work/small/$(basename "$f")"; done
build/tools/kelvora-cli gif --optimize --delay 500 -o docs/kelvora-demo.gif "$work"/small/shot*.png
ls -la docs/kelvora-demo.gif docs/help/*-page.png
