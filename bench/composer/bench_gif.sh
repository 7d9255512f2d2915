#!/bin/sh
# Save GIF on 100 frames of 640x480: `kelvora-cli gif` beside FFmpeg's two-pass palette
# GIF (palettegen, then paletteuse with Floyd-Steinberg dithering) on the same BMP frames,
# and Import GIF of the result beside FFmpeg decoding it. Best of three runs each, printed
# as ratios (ours / FFmpeg's; below 1 means faster) of wall time and of CPU time (user +
# system over all threads). Two clips: a clean zooming Mandelbrot, and the same with
# film-like grain (FFmpeg slows down on noise, so the clean clip is the harder case).
# The machine's other load changes both sides: compare the ratios of one run.
# Usage: bench_gif.sh [BUILD_DIR]
set -eu
BUILD=${1:-$(dirname "$0")/../../build}
CLI="$BUILD/tools/kelvora-cli"
[ -x "$CLI" ] || { echo "build the kelvora-cli target in $BUILD first" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed" >&2; exit 2; }
command -v bc >/dev/null || { echo "bc is needed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (Debian package time) is needed" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

# Each timed command is a small script, so that /usr/bin/time can run it; $1 is the
# folder of the clip's frames.
cat >"$WORK/ours.sh" <<END
"$CLI" gif --delay 40 -o "$WORK/ours.gif" "\$1"/f*.bmp
END
cat >"$WORK/theirs.sh" <<END
ffmpeg -v error -nostdin -y -framerate 25 -i "\$1/f%03d.bmp" -vf palettegen "$WORK/palette.png" &&
ffmpeg -v error -nostdin -y -framerate 25 -i "\$1/f%03d.bmp" -i "$WORK/palette.png" \
    -lavfi "paletteuse=dither=floyd_steinberg" "$WORK/ffmpeg.gif"
END
# Import GIF writes every frame as a frame file as well; FFmpeg only decodes.
cat >"$WORK/import_ours.sh" <<END
rm -rf "$WORK/import" && mkdir "$WORK/import" && "$CLI" import-gif "$WORK/ours.gif" "$WORK/import"
END
cat >"$WORK/import_theirs.sh" <<END
ffmpeg -v error -nostdin -i "$WORK/ours.gif" -f null -
END

# Best of three: "WALL CPU" in seconds.
best_s() {
    best=""; bestcpu=""
    for _ in 1 2 3; do
        /usr/bin/time -f '%e %U %S' -o "$WORK/time" sh "$@" >/dev/null 2>&1
        t=$(tail -1 "$WORK/time" | cut -d' ' -f1)
        c=$(tail -1 "$WORK/time" | awk '{print $2 + $3}')
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
        if [ -z "$bestcpu" ] || [ "$(echo "$c < $bestcpu" | bc -l)" = 1 ]; then bestcpu=$c; fi
    done
    echo "$best $bestcpu"
}
ratio() { echo "$1 / $2" | bc -l; }

for clip in clean noisy; do
    case $clip in
    clean) filter="mandelbrot=s=640x480:r=25" ;;
    noisy) filter="mandelbrot=s=640x480:r=25,noise=alls=12:allf=t+u,eq=saturation=1.3" ;;
    esac
    echo "making 100 frames of 640x480 ($clip)..." >&2
    mkdir "$WORK/$clip"
    ffmpeg -v error -nostdin -y -f lavfi -i "$filter" -frames:v 100 "$WORK/$clip/f%03d.bmp"
    sh "$WORK/ours.sh" "$WORK/$clip" >/dev/null 2>&1 ||
        { echo "kelvora-cli gif failed" >&2; sh "$WORK/ours.sh" "$WORK/$clip"; exit 1; }
    set -- $(best_s "$WORK/ours.sh" "$WORK/$clip"); W_OURS=$1; C_OURS=$2
    set -- $(best_s "$WORK/theirs.sh" "$WORK/$clip"); W_FF=$1; C_FF=$2
    set -- $(best_s "$WORK/import_ours.sh"); W_IN=$1; C_IN=$2
    set -- $(best_s "$WORK/import_theirs.sh"); W_FIN=$1; C_FIN=$2
    echo "$clip:"
    printf '  kelvora-cli gif   : %6.2f s wall %6.2f s CPU  (%s bytes)\n' "$W_OURS" "$C_OURS" "$(stat -c %s "$WORK/ours.gif")"
    printf '  ffmpeg 2-pass     : %6.2f s wall %6.2f s CPU  (%s bytes)\n' "$W_FF" "$C_FF" "$(stat -c %s "$WORK/ffmpeg.gif")"
    printf '  ratio             : %.2f wall, %.2f CPU (goal: at most 0.5 wall)\n' \
        "$(ratio "$W_OURS" "$W_FF")" "$(ratio "$C_OURS" "$C_FF")"
    printf '  import-gif        : %6.2f s wall %6.2f s CPU\n' "$W_IN" "$C_IN"
    printf '  ffmpeg -f null    : %6.2f s wall %6.2f s CPU\n' "$W_FIN" "$C_FIN"
    printf '  ratio             : %.2f wall, %.2f CPU (goal: below 1)\n' \
        "$(ratio "$W_IN" "$W_FIN")" "$(ratio "$C_IN" "$C_FIN")"
    rm -r "$WORK/$clip"
done
