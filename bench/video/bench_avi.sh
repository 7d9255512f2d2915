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

now() { date +%s.%N; }
# Best of three runs of a command, in milliseconds.
best_ms() {
    best=""
    for _ in 1 2 3; do
        a=$(now); "$@" >/dev/null 2>&1; z=$(now)
        t=$(echo "($z - $a) * 1000" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    printf '%.1f' "$best"
}
ours() { "$CLI" avi --delay 500 --codec "$1" -o "$WORK/ours.avi" "$WORK"/f*.png; }
theirs() { ffmpeg -v error -nostdin -y -framerate 2 -i "$WORK/f%03d.png" -c:v "$1" "$WORK/ffmpeg.avi"; }

printf '%-14s %10s %10s %8s\n' "codec" "ours ms" "ffmpeg ms" "ratio"
for codec in mjpeg ffv1; do
    O=$(best_ms ours "$codec")
    F=$(best_ms theirs "$codec")
    printf '%-14s %10s %10s %8.2f\n' "$codec" "$O" "$F" "$(echo "$O / $F" | bc -l)"
done
