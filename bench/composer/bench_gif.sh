#!/bin/sh
# Save GIF on 100 frames of 640x480 photographic-like video: `kelvora-cli gif` beside
# FFmpeg's two-pass palette GIF (palettegen, then paletteuse with Floyd-Steinberg
# dithering) on the same BMP frames, best of three runs each, printed as a wall-time
# ratio (ours / FFmpeg's; below 1 means faster). Usage: bench_gif.sh [BUILD_DIR]
set -eu
BUILD=${1:-$(dirname "$0")/../../build}
CLI="$BUILD/tools/kelvora-cli"
[ -x "$CLI" ] || { echo "build the kelvora-cli target in $BUILD first" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

# Moving, detailed, noisy colour content: a zooming Mandelbrot with film-like grain,
# so that every frame needs its own palette and dithering has real work to do.
echo "making 100 frames of 640x480..." >&2
ffmpeg -v error -nostdin -y -f lavfi -i "mandelbrot=s=640x480:r=25,noise=alls=12:allf=t+u,eq=saturation=1.3" \
    -frames:v 100 "$WORK/f%03d.bmp"

now() { date +%s.%N; }
best_s() {
    best=""
    for _ in 1 2 3; do
        a=$(now); "$@" >/dev/null 2>&1; z=$(now)
        t=$(echo "$z - $a" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}
ours() { "$CLI" gif --delay 40 -o "$WORK/ours.gif" "$WORK"/f*.bmp; }
theirs() {
    ffmpeg -v error -nostdin -y -framerate 25 -i "$WORK/f%03d.bmp" -vf palettegen "$WORK/palette.png" &&
    ffmpeg -v error -nostdin -y -framerate 25 -i "$WORK/f%03d.bmp" -i "$WORK/palette.png" \
        -lavfi "paletteuse=dither=floyd_steinberg" "$WORK/ffmpeg.gif"
}

ours >/dev/null 2>&1 || { echo "kelvora-cli gif failed" >&2; ours; exit 1; }
T_OURS=$(best_s ours)
T_FF=$(best_s theirs)
printf 'kelvora-cli gif : %6.3f s  (%s bytes)\n' "$T_OURS" "$(stat -c %s "$WORK/ours.gif")"
printf 'ffmpeg 2-pass   : %6.3f s  (%s bytes)\n' "$T_FF" "$(stat -c %s "$WORK/ffmpeg.gif")"
printf 'ratio ours/ffmpeg: %.2f (goal: below 1)\n' "$(echo "$T_OURS / $T_FF" | bc -l)"
