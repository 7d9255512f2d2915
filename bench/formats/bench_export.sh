#!/bin/sh
# Separate-image export of 100 frames of 1280x720 as PNG and as JPEG: `kelvora-cli export`
# (every core) beside ImageMagick's `mogrify -format` on one thread (`-limit thread 1`),
# on the same BMP frames, one run each, printed as wall-time ratios (ours / ImageMagick's;
# the goal is below 0.5). Comparable settings: PNG deflate level 7 with the Paeth filter
# (ImageMagick's default quality 75 means level 7 with adaptive filters), JPEG quality 75
# in YCbCr.
# Usage: bench_export.sh [BUILD_DIR]
set -eu
BUILD=${1:-$(dirname "$0")/../../build}
CLI="$BUILD/tools/kelvora-cli"
[ -x "$CLI" ] || { echo "build the kelvora-cli target in $BUILD first" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed" >&2; exit 2; }
command -v mogrify >/dev/null || { echo "ImageMagick's mogrify is needed" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

# Detailed, noisy colour content, so that neither deflate nor the DCT has it easy.
echo "making 100 frames of 1280x720..." >&2
ffmpeg -v error -nostdin -y -f lavfi -i "mandelbrot=s=1280x720:r=25,noise=alls=12:allf=t+u" \
    -frames:v 100 "$WORK/f%03d.bmp"

now() { date +%s.%N; }
timed() {
    a=$(now)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    z=$(now)
    echo "$z - $a" | bc -l
}
fresh() { rm -rf "$WORK/$1" && mkdir "$WORK/$1"; }

run_format() { # FORMAT EXT OUR_OPTIONS MAGICK_OPTIONS
    fresh ours; fresh magick
    # shellcheck disable=SC2086
    t_ours=$(timed "$CLI" export --format "$1" $3 -o "$WORK/ours" "$WORK"/f*.bmp)
    # shellcheck disable=SC2086
    t_im=$(timed mogrify -limit thread 1 $4 -path "$WORK/magick" -format "$2" "$WORK"/f*.bmp)
    n_ours=$(ls "$WORK/ours" | wc -l); n_im=$(ls "$WORK/magick" | wc -l)
    b_ours=$(du -sb "$WORK/ours" | cut -f1); b_im=$(du -sb "$WORK/magick" | cut -f1)
    printf '%-4s kelvora-cli export: %7.3f s  %3d files %10d bytes\n' "$1" "$t_ours" "$n_ours" "$b_ours"
    printf '%-4s mogrify, 1 thread : %7.3f s  %3d files %10d bytes\n' "$1" "$t_im" "$n_im" "$b_im"
    printf '%-4s ratio ours/mogrify: %.2f (goal: below 0.5)\n' "$1" "$(echo "$t_ours / $t_im" | bc -l)"
}

echo "cores: $(nproc)"
run_format png png "--png-compression 7 --png-filter paeth" "-quality 75"
run_format jpg jpg "--quality 75 --color-space ycbcr" "-quality 75"
