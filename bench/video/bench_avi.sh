#!/bin/sh
# AVI export of 100 pictures of 1280x720 through `kelvora-cli avi` with Motion JPEG and
# FFV1, beside `ffmpeg -framerate 2 -i f%03d.png -c:v mjpeg` (and ffv1) on the same PNG
# files, printed as wall-time ratios (ours / ffmpeg's; at most 1 is the goal).
# Usage: bench_avi.sh [BUILD_DIR]
set -eu
BUILD=${1:-$(dirname "$0")/../../build}
CLI="$BUILD/tools/kelvora-cli"
[ -x "$CLI" ] || { echo "build the kelvora-cli target in $BUILD first" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

echo "making 100 pictures of 1280x720..." >&2
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=1280x720:r=25:d=4 -frames:v 100 "$WORK/f%03d.png"
set -- "$WORK"/f*.png
[ "$#" -eq 100 ] || { echo "expected 100 pictures, got $#" >&2; exit 1; }

# Best of three runs of a command line: "wall_ms cpu_ms" of the fastest run (cpu = user + system,
# which a machine busy with other work disturbs less than the wall time).
best_ms() {
    best=""; cpu=""
    for _ in 1 2 3; do
        /usr/bin/time -f "%e %U %S" -o "$WORK/time" sh -c "$1" >/dev/null 2>&1
        read -r e u s < "$WORK/time"
        t=$(echo "$e * 1000" | bc -l); c=$(echo "($u + $s) * 1000" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; cpu=$c; fi
    done
    printf '%.0f %.0f' "$best" "$cpu"
}
ours() { echo "'$CLI' avi --delay 500 --codec $1 -o '$WORK/ours.avi' '$WORK'/f*.png"; }
theirs() { echo "ffmpeg -v error -nostdin -y -framerate 2 -i '$WORK/f%03d.png' -c:v $1 '$WORK/ffmpeg.avi'"; }

printf '%-8s %9s %9s %7s   %9s %9s %7s\n' "codec" "ours ms" "ffmpeg ms" "ratio" "ours cpu" "ffm cpu" "ratio"
for codec in mjpeg ffv1; do
    set -- $(best_ms "$(ours "$codec")"); OW=$1; OC=$2
    set -- $(best_ms "$(theirs "$codec")"); FW=$1; FC=$2
    printf '%-8s %9s %9s %7.2f   %9s %9s %7.2f\n' "$codec" "$OW" "$FW" "$(echo "$OW / $FW" | bc -l)" \
        "$OC" "$FC" "$(echo "$OC / $FC" | bc -l)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
