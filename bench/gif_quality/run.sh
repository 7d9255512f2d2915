#!/bin/sh
# Kelvora's GIF quality setting beside FFmpeg, gifski and gifsicle on the five clips of
# bench/clips/make_clips.sh (100 frames of 640x480 at 25 frames a second), in one run:
#   FFmpeg two-pass palette, diff mode with rectangles; gifski default and --quality 80;
#   gifsicle -O3 --lossy=80 on FFmpeg's file; kelvora-cli gif plain, --optimize and a
#   sweep of --quality; --max-size at half the --optimize file's size.
# For each file: size, mean PSNR of the frames as shown at 25 fps against the source PNGs,
# wall and CPU (user + system) time, and whether giflib, FFmpeg, gifsicle and ImageMagick
# read it whole (frames shown at 25 fps and total duration 4.00 s). Writes the table to
# stdout and, into OUT (default bench/gif_quality/out), results.tsv and one chart of size
# against PSNR per clip (CLIP.png, gnuplot).
# Usage: run.sh [BUILD_DIR] [OUT] [CLIP...]
# gifski comes from npm into BUILD_DIR/bench-tools (or $TOOLS); bench/packages.txt lists the rest.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
OUT=${2:-$HERE/out}
shift $(($# >= 2 ? 2 : $#))
CLIPS=${*:-screen pan grain flat slides}
QUALITIES=${QUALITIES:-100 90 80 65 50 35 20 5}
CLI="$BUILD/tools/kelvora-cli"
[ -x "$CLI" ] || { echo "build the kelvora-cli target in $BUILD first" >&2; exit 2; }
for t in ffmpeg ffprobe gifsicle identify gnuplot npm cc python3 /usr/bin/time; do
    command -v $t >/dev/null || { echo "$t is needed (bench/packages.txt)" >&2; exit 2; }
done
TOOLS=${TOOLS:-$BUILD/bench-tools}
GIFSKI="$TOOLS/node_modules/gifski/bin/debian/gifski"
if [ ! -x "$GIFSKI" ]; then
    echo "installing gifski from npm into $TOOLS..." >&2
    mkdir -p "$TOOLS"
    (cd "$TOOLS" && npm install --no-audit --no-fund --silent gifski >/dev/null)
fi
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
cc -O2 -o "$WORK/gif_reads" "$HERE/gif_reads.c" -lgif

# Runs the command; leaves wall and CPU seconds in $WALL and $CPU.
timed() {
    /usr/bin/time -f '%e %U %S' -o "$WORK/time" "$@" >"$WORK/log" 2>&1 || { cat "$WORK/log" >&2; return 1; }
    WALL=$(awk '{ print $1 }' "$WORK/time")
    CPU=$(awk '{ printf "%.2f", $2 + $3 }' "$WORK/time")
}
# Mean PSNR of a GIF's frames as shown at 25 fps against the PNG frames.
psnr() {
    ffmpeg -v info -nostdin -framerate 25 -i "$1/f%03d.png" -i "$2" \
        -lavfi "[1:v]fps=25,format=rgb24[g];[0:v]format=rgb24[s];[g][s]psnr" -f null - 2>&1 |
        sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p' | tail -1
}
# Which readers take the file whole: the frames shown at 25 fps (100) and the total
# duration in hundredths (400), one letter per reader that agrees: g(iflib), f(fmpeg),
# s (gifsicle), m (ImageMagick); a dash for one that does not.
readers() {
    r=""
    set -- $("$WORK/gif_reads" "$1" 2>/dev/null || echo "0 0") "$1"
    [ "$2" = 400 ] && r="${r}g" || r="${r}-"
    n=$(ffmpeg -v error -nostdin -i "$3" -vf fps=25 -f framemd5 - 2>/dev/null | grep -vc '^#')
    d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$3")
    [ "$n" = 100 ] && [ "$(printf '%.2f' "$d")" = 4.00 ] && r="${r}f" || r="${r}-"
    s=$(gifsicle --info "$3" 2>/dev/null | sed -n 's/.*delay \([0-9.]*\)s.*/\1/p' | awk '{ t += $1 } END { printf "%.2f", t }')
    gifsicle --info "$3" >/dev/null 2>&1 && [ "$s" = 4.00 ] && r="${r}s" || r="${r}-"
    m=$(identify -format '%T\n' "$3" 2>/dev/null | awk '{ t += $1 } END { print t }')
    [ "$m" = 400 ] && r="${r}m" || r="${r}-"
    echo "$r"
}
RESULTS="$OUT/results.tsv"
printf 'clip\ttool\tsetting\tbytes\tpsnr\twall\tcpu\treaders\n' >"$RESULTS"
: >"$OUT/fit.tsv"
row() { # clip tool setting file
    p=$(psnr "$CLIPDIR" "$4")
    rd=$(readers "$4")
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(stat -c %s "$4")" "$p" "$WALL" "$CPU" "$rd" >>"$RESULTS"
    printf '  %-10s %-14s %11s B  %7s dB  %6s s wall  %6s s CPU  %s\n' "$2" "$3" "$(stat -c %s "$4")" "$p" "$WALL" "$CPU" "$rd"
}

echo "making the clips..." >&2
"$HERE/../clips/make_clips.sh" "$WORK/clips" $CLIPS
for clip in $CLIPS; do
    CLIPDIR="$WORK/clips/$clip"
    G="$WORK/$clip"
    mkdir -p "$G"
    echo "$clip:"
    # FFmpeg 5.1's rectangle diff mode stops with "Internal bug" on the slides (frames that
    # repeat the one before): reported as failed, and gifsicle then has no input.
    if timed sh -c "ffmpeg -v error -nostdin -y -framerate 25 -i '$CLIPDIR/f%03d.png' -vf palettegen=stats_mode=diff '$G/palette.png' &&
        ffmpeg -v error -nostdin -y -framerate 25 -i '$CLIPDIR/f%03d.png' -i '$G/palette.png' \
            -lavfi paletteuse=diff_mode=rectangle '$G/ffmpeg.gif'"; then
        row "$clip" ffmpeg "diff+rect" "$G/ffmpeg.gif"
        timed gifsicle -O3 --lossy=80 -o "$G/gifsicle.gif" "$G/ffmpeg.gif"
        row "$clip" gifsicle "-O3 lossy80" "$G/gifsicle.gif"
    else
        echo "  ffmpeg diff+rect failed; no gifsicle row"
    fi
    timed "$GIFSKI" --quiet --fps 25 -o "$G/gifski.gif" "$CLIPDIR"/f*.png
    row "$clip" gifski default "$G/gifski.gif"
    timed "$GIFSKI" --quiet --fps 25 --quality 80 -o "$G/gifski80.gif" "$CLIPDIR"/f*.png
    row "$clip" gifski "quality 80" "$G/gifski80.gif"
    timed "$CLI" gif --delay 40 -o "$G/plain.gif" "$CLIPDIR"/f*.png
    row "$clip" kelvora plain "$G/plain.gif"
    timed "$CLI" gif --optimize --delay 40 -o "$G/optimize.gif" "$CLIPDIR"/f*.png
    row "$clip" kelvora optimize "$G/optimize.gif"
    one=$CPU
    for q in $QUALITIES; do
        timed "$CLI" gif --quality "$q" --delay 40 -o "$G/q$q.gif" "$CLIPDIR"/f*.png
        row "$clip" kelvora "quality $q" "$G/q$q.gif"
    done
    # --max-size at half the --optimize file: its CPU time against one save at the quality
    # it chose (and against the --optimize save).
    limit=$(($(stat -c %s "$G/optimize.gif") / 2))
    if timed "$CLI" gif --max-size "$limit" --delay 40 -o "$G/fit.gif" "$CLIPDIR"/f*.png; then
        fitcpu=$CPU
        said=$(grep '^quality' "$WORK/log" | tail -1)
        row "$clip" kelvora "max-size $limit" "$G/fit.gif"
        q=$(echo "$said" | sed -n 's/^quality \([0-9]*\).*/\1/p')
        timed "$CLI" gif --quality "$q" --delay 40 -o "$G/chosen.gif" "$CLIPDIR"/f*.png
        printf '%s\tfit\t%s\t%s\t%s\t%s\t%s\t%s\n' "$clip" "$limit" "$(stat -c %s "$G/fit.gif")" "$said" "$fitcpu" "$CPU" "$one" >>"$OUT/fit.tsv"
        echo "  max-size $limit: $said; $(stat -c %s "$G/fit.gif") B, $(echo "$(stat -c %s "$G/fit.gif") $limit" |
            awk '{ printf "%.1f %% under", 100 * (1 - $1 / $2) }'), CPU $fitcpu s: $(echo "$fitcpu $CPU $one" |
            awk '{ printf "%.2fx one save at that quality (%s s), %.2fx the --optimize save", $1 / $2, $2, $1 / $3 }')"
    else
        printf '%s\tfit\t%s\t-\t%s\t%s\t-\t%s\n' "$clip" "$limit" "$(tail -1 "$WORK/log")" "$CPU" "$one" >>"$OUT/fit.tsv"
        echo "  max-size $limit: failed, CPU $CPU s: $(tail -1 "$WORK/log")"
    fi
done
python3 "$HERE/report.py" "$RESULTS" "$OUT"
# Every file written, read whole by all four readers (g f s m), or the ones that were not.
awk -F'\t' 'NR > 1 && $8 != "gfsm" { bad = bad "\n  " $1 " " $2 " " $3 ": " $8 } NR > 1 { n++ }
    END { if (bad == "") print "readers: all " n " files read whole by giflib, FFmpeg, gifsicle and ImageMagick (100 frames, 4.00 s)";
          else print "readers: not read whole:" bad }' "$RESULTS"
