#!/bin/sh
# The optimised Save GIF on two clips of 100 frames of 640x480 (a screen recording: a still
# desktop with text being typed and a moving pointer; natural video: a zooming Mandelbrot
# with grain), beside FFmpeg's two-pass diff palette GIF (rectangle mode) and gifski on the
# same frames: file size, wall and CPU (user + system) time (one run) and mean PSNR against
# the source frames, and
# the error of `kelvora-cli gif --estimate` against the real size.
# Usage: bench_optimize.sh [BUILD_DIR]. gifski comes from npm into BUILD_DIR/bench-tools.
set -eu
BUILD=${1:-$(dirname "$0")/../../build}
BUILD=$(cd "$BUILD" && pwd)
CLI="$BUILD/tools/kelvora-cli"
[ -x "$CLI" ] || { echo "build the kelvora-cli target in $BUILD first" >&2; exit 2; }
for t in ffmpeg npm bc /usr/bin/time; do command -v $t >/dev/null || { echo "$t is needed" >&2; exit 2; }; done
TOOLS="$BUILD/bench-tools"
GIFSKI="$TOOLS/node_modules/gifski/bin/debian/gifski"
if [ ! -x "$GIFSKI" ]; then
    echo "installing gifski from npm into $TOOLS..." >&2
    mkdir -p "$TOOLS"
    (cd "$TOOLS" && npm install --no-audit --no-fund --silent gifski >/dev/null)
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

now() { date +%s.%N; }
# Runs the command; leaves "wall user+system" seconds in $TIMES.
timed() {
    /usr/bin/time -f '%e %U %S' -o "$WORK/time" "$@" >/dev/null 2>&1
    TIMES=$(awk '{ printf "%6.2f s  %6.2f s", $1, $2 + $3 }' "$WORK/time")
}
# Mean PSNR of a GIF's frames, as shown at 25 frames per second, against the BMP frames.
psnr() {
    ffmpeg -v info -nostdin -framerate 25 -i "$1/f%03d.bmp" -i "$2" \
        -lavfi "[1:v]fps=25,format=rgb24[g];[0:v]format=rgb24[s];[g][s]psnr" -f null - 2>&1 |
        sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p' | tail -1
}
row() { # name file times frames-dir
    printf '  %-26s %10s bytes  %s  %6s dB\n' "$1" "$(stat -c %s "$2")" "$3" "$(psnr "$4" "$2")"
}

clip() { # name dir
    name=$1 dir=$2
    for f in "$dir"/f*.bmp; do ffmpeg -v error -nostdin -y -i "$f" "${f%.bmp}.png"; done # gifski reads PNG
    echo "$name:"
    printf '  %-26s %16s  %8s  %8s  %9s\n' "" "size" "wall" "CPU" "PSNR"
    timed "$CLI" gif --optimize --delay 40 -o "$dir/ours.gif" "$dir"/f*.bmp
    row "kelvora-cli gif --optimize" "$dir/ours.gif" "$TIMES" "$dir"
    timed "$CLI" gif --delay 40 -o "$dir/plain.gif" "$dir"/f*.bmp
    row "kelvora-cli gif (plain)" "$dir/plain.gif" "$TIMES" "$dir"
    timed sh -c "ffmpeg -v error -nostdin -y -framerate 25 -i '$dir/f%03d.bmp' -vf palettegen=stats_mode=diff '$dir/palette.png' &&
        ffmpeg -v error -nostdin -y -framerate 25 -i '$dir/f%03d.bmp' -i '$dir/palette.png' \
            -lavfi paletteuse=diff_mode=rectangle '$dir/ffmpeg.gif'"
    row "ffmpeg diff + rectangle" "$dir/ffmpeg.gif" "$TIMES" "$dir"
    timed "$GIFSKI" --quiet --fps 25 -o "$dir/gifski.gif" "$dir"/f*.png
    row "gifski $("$GIFSKI" --version | cut -d' ' -f2)" "$dir/gifski.gif" "$TIMES" "$dir"
    for mode in "--optimize" ""; do
        real=$(stat -c %s "$dir/$([ -n "$mode" ] && echo ours || echo plain).gif")
        a=$(now)
        est=$("$CLI" gif $mode --estimate --delay 40 "$dir"/f*.bmp 2>/dev/null | sed -n 's/.*(\([0-9]*\) bytes).*/\1/p')
        z=$(now)
        printf '  estimate %-16s %10s bytes  %6.2f s  error %+.1f %%\n' "${mode:-(plain)}" "$est" \
            "$(echo "$z - $a" | bc -l)" "$(echo "($est - $real) * 100 / $real" | bc -l)"
    done
}

echo "making the clips (100 frames of 640x480 each)..." >&2
mkdir "$WORK/screen" "$WORK/natural"
# A desktop: background, a window with a title bar, a line of text typed one character
# every second frame, and a pointer moving across.
TEXT="The quick brown fox jumps over the lazy dog, 1234567890"
TYPING=""
i=0
while [ $i -lt ${#TEXT} ]; do
    ch=$(printf '%s' "$TEXT" | cut -c$((i + 1)))
    [ "$ch" = " " ] || [ "$ch" = "," ] || TYPING="$TYPING,drawtext=text='$ch':x=$((90 + i * 9)):y=150:fontsize=15:fontcolor=black:enable='gte(n,$((2 * i)))'"
    i=$((i + 1))
done
ffmpeg -v error -nostdin -y -f lavfi -i "color=c=0x3a6ea5:s=640x480:r=25" -f lavfi -i "color=c=black:s=11x17:r=25" \
    -filter_complex "[0]drawbox=x=60:y=50:w=500:h=330:color=0xf0f0f0:t=fill,drawbox=x=60:y=50:w=500:h=24:color=0x1c3f94:t=fill,drawtext=text='Untitled - Notepad':x=70:y=55:fontsize=14:fontcolor=white,drawbox=x=0:y=450:w=640:h=30:color=0xc0c0c0:t=fill,drawbox=x=4:y=454:w=60:h=22:color=0x2f8f2f:t=fill$TYPING[d];[d][1]overlay=x='120+4*n':y='400-2*n'" \
    -frames:v 100 "$WORK/screen/f%03d.bmp"
ffmpeg -v error -nostdin -y -f lavfi -i "mandelbrot=s=640x480:r=25,noise=alls=12:allf=t+u,eq=saturation=1.3" \
    -frames:v 100 "$WORK/natural/f%03d.bmp"

clip "screen recording" "$WORK/screen"
clip "natural video with grain" "$WORK/natural"
echo "goals: screen recording at most half of FFmpeg's size; natural video no larger than gifski's"
echo "at no lower PSNR; wall time below both; estimates within 15 %."
