#!/bin/sh
# kelvora-cli gif VIDEO --from 0 --to N-1 (plain and --optimize) beside FFmpeg's one-line
# palette GIF (palettegen + paletteuse; stats_mode=diff + diff_mode=rectangle for the
# optimised save) on generated H.264 MP4s: CPU time (user + system) and peak memory from
# /usr/bin/time -v, one run each, side by side; gifski's peak on the 100-frame 640x480
# clip for the optimised save. Usage: bench_gif_range.sh [BUILD_DIR] [ROWS]
# ROWS (default all) picks rows as SIZExFRAMES/GOP words, e.g. "640x480x100/one 1280x720x300/250".
set -eu
BUILD=${1:-$(dirname "$0")/../../build}
BUILD=$(cd "$BUILD" && pwd)
CLI="$BUILD/tools/kelvora-cli"
[ -x "$CLI" ] || { echo "build the kelvora-cli target in $BUILD first" >&2; exit 2; }
for t in ffmpeg bc /usr/bin/time; do command -v $t >/dev/null || { echo "$t is needed" >&2; exit 2; }; done
ROWS=${2:-"640x480x100/one 640x480x300/one 640x480x1000/one 640x480x1000/250
1280x720x100/one 1280x720x300/one 1280x720x1000/one 1280x720x1000/250"}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

# Runs the command; leaves CPU seconds in $CPU and peak resident MiB in $MIB.
measure() {
    /usr/bin/time -v -o "$WORK/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; cat "$WORK/time" >&2; exit 1; }
    CPU=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {printf "%.2f", u + s}' "$WORK/time")
    MIB=$(awk -F': ' '/Maximum resident/ {printf "%.0f", $2 / 1024}' "$WORK/time")
}

# A clip of testsrc2 with grain (so every frame changes everywhere, as camera video does).
make_clip() { # size frames gop out
    if [ "$3" = one ]; then keys="-x264-params keyint=infinite:scenecut=0"; else keys="-g $3 -sc_threshold 0"; fi
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=s=$1:r=25,noise=alls=10:allf=t+u" -frames:v "$2" \
        -c:v libx264 -preset veryfast -crf 20 -bf 2 $keys -pix_fmt yuv420p "$4"
}

printf '%-22s %-9s %9s %9s %7s %9s %9s\n' "clip" "save" "ours CPU" "ffmpeg" "ratio" "ours MiB" "ffmpeg"
for row in $ROWS; do
    size=${row%%x*}x$(echo "$row" | cut -dx -f2)
    frames=$(echo "$row" | cut -dx -f3 | cut -d/ -f1)
    gop=${row#*/}
    clip="$WORK/c.mp4"
    make_clip "$size" "$frames" "$gop" "$clip"
    last=$((frames - 1))
    for save in plain optimize; do
        if [ $save = plain ]; then
            opt=""
            filter="split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=floyd_steinberg"
        else
            opt="--optimize"
            filter="split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle"
        fi
        measure "$CLI" gif $opt --delay 40 -o "$WORK/ours.gif" "$clip" --from 0 --to $last
        OC=$CPU OM=$MIB
        measure ffmpeg -v error -nostdin -y -i "$clip" -filter_complex "$filter" "$WORK/ffmpeg.gif"
        printf '%-22s %-9s %8ss %8ss %7.2f %9s %9s\n' "$size $frames key:$gop" $save "$OC" "$CPU" \
            "$(echo "$OC / $CPU" | bc -l)" "$OM" "$MIB"
    done
done

# gifski on the frames of the 100-frame 640x480 clip, for the optimised save's memory.
GIFSKI="$BUILD/bench-tools/node_modules/gifski/bin/debian/gifski"
if [ -x "$GIFSKI" ]; then
    make_clip 640x480 100 one "$WORK/g.mp4"
    mkdir "$WORK/png"
    ffmpeg -v error -nostdin -y -i "$WORK/g.mp4" "$WORK/png/f%03d.png"
    measure "$GIFSKI" --quiet --fps 25 -o "$WORK/gifski.gif" "$WORK"/png/f*.png
    echo "gifski, 640x480 100 frames: $CPU s CPU, $MIB MiB peak"
else
    echo "gifski not installed (bench/composer/bench_optimize.sh installs it into $BUILD/bench-tools)"
fi
echo "goals: ours at most 0.5 x FFmpeg's CPU on every row; 1000 frames at most 10.5 x the 100-frame row;"
echo "the optimised 640x480 100-frame save's peak at most gifski's."
