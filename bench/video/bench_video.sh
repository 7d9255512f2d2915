#!/bin/sh
# Open and Go-to-frame-then-Capture on a 1920x1080, 60 s H.264 file, beside
# `ffmpeg -ss T -i FILE -frames:v 1` extracting the same frame, printed as ratios
# (ours / ffmpeg's; below 1 means faster). Usage: bench_video.sh [BUILD_DIR]
set -eu
BUILD=${1:-$(dirname "$0")/../../build}
BENCH="$BUILD/bench/video/video_bench"
[ -x "$BENCH" ] || { echo "build the video_bench target in $BUILD first" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
FILE="$WORK/hd60.avi"

echo "making a 1920x1080 60 s H.264 file (25 frames/s, key frame every 250)..." >&2
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=1920x1080:r=25:d=60 \
    -c:v libx264 -preset veryfast -g 250 -bf 3 -pix_fmt yuv420p "$FILE"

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
ffmpeg_frame() { ffmpeg -v error -nostdin -y -ss "$1" -i "$FILE" -frames:v 1 "$WORK/ff.bmp"; }

# Frame 0 (open), one just before a key frame (long decode), one on a key frame, one near the end.
FRAMES="199 750 1480"
OURS=$("$BENCH" "$FILE" $FRAMES)
OPEN=$(echo "$OURS" | awk '/^open/ {print $2}')
FF0=$(best_ms ffmpeg_frame 0)
printf '%-28s %10s %10s %8s\n' "measure" "ours ms" "ffmpeg ms" "ratio"
printf '%-28s %10s %10s %8.2f\n' "open to first frame" "$OPEN" "$FF0" "$(echo "$OPEN / $FF0" | bc -l)"
for n in $FRAMES; do
    T=$(echo "scale=3; $n / 25" | bc -l)
    MS=$(echo "$OURS" | awk -v n="$n" '$1 == "seek" && $2 == n {print $3}')
    FF=$(best_ms ffmpeg_frame "$T")
    printf '%-28s %10s %10s %8.2f\n' "go to frame $n (t=${T}s)" "$MS" "$FF" "$(echo "$MS / $FF" | bc -l)"
done
