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

# Runs a command once and leaves its wall and CPU seconds (user + system: the work per
# core, which still means something when the machine is shared) in $wall and $cpu.
timed() {
    /usr/bin/time -f "%e %U %S" -o "$WORK/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    wall=$(awk '{ print $1 }' "$WORK/time")
    cpu=$(awk '{ printf "%.3f", $2 + $3 }' "$WORK/time")
}
fresh() { rm -rf "$WORK/$1" && mkdir "$WORK/$1"; }

run_format() { # FORMAT EXT OUR_OPTIONS MAGICK_OPTIONS
    fresh ours; fresh magick
    # shellcheck disable=SC2086
    timed "$CLI" export --format "$1" $3 -o "$WORK/ours" "$WORK"/f*.bmp
    t_ours=$wall; c_ours=$cpu
    # shellcheck disable=SC2086
    timed mogrify -limit thread 1 $4 -path "$WORK/magick" -format "$2" "$WORK"/f*.bmp
    t_im=$wall; c_im=$cpu
    n_ours=$(ls "$WORK/ours" | wc -l); n_im=$(ls "$WORK/magick" | wc -l)
    b_ours=$(du -sb "$WORK/ours" | cut -f1); b_im=$(du -sb "$WORK/magick" | cut -f1)
    printf '%-4s kelvora-cli export: %7.3f s wall %7.3f s CPU  %3d files %10d bytes\n' "$1" "$t_ours" "$c_ours" "$n_ours" "$b_ours"
    printf '%-4s mogrify, 1 thread : %7.3f s wall %7.3f s CPU  %3d files %10d bytes\n' "$1" "$t_im" "$c_im" "$n_im" "$b_im"
    printf '%-4s ratio ours/mogrify: %.2f (goal: below 0.5)\n' "$1" "$(echo "$t_ours / $t_im" | bc -l)"
}

echo "cores: $(nproc), load average: $(cut -d' ' -f1 /proc/loadavg)"
run_format png png "--png-compression 7 --png-filter paeth" "-quality 75"
run_format jpg jpg "--quality 75 --color-space ycbcr" "-quality 75"
