#!/usr/bin/env bash
# The animated formats beside the tools users would otherwise reach for, on the five
# benchmark clips (100 frames of 640x480 each, 100 ms a frame):
#   WebP  kelvora-cli save .webp  beside img2webp at the same settings (lossy -q 75 -m 4,
#         and lossless -m 4): size and time;
#   APNG  kelvora-cli save .png   beside FFmpeg's APNG encoder: size;
#   MP4   kelvora-cli save .mp4   beside ffmpeg -c:v libx264 -crf 23 -pix_fmt yuv420p: size and time;
#   GIF   kelvora-cli gif --optimize and FFmpeg's two-pass palette GIF: the smaller one's
#         size and PSNR, the yardstick for the others.
# Every file is decoded by tools other than ours and checked: the frame count (FFmpeg's
# ffprobe, ImageMagick's identify, libwebp's webpinfo) and the total duration (10 s); PSNR
# against the source frames is measured by FFmpeg's psnr filter (animated WebP decoded by
# ImageMagick, which FFmpeg cannot). Times are CPU seconds (user + system, all threads) of
# one run, and wall seconds beside them; the machine's other load changes the wall times.
# Prints a Markdown table; a failed check prints FAILED and the script exits 1 at the end.
# Usage: bench/anim_formats/run.sh [BUILD_DIR] [CLIPS_DIR] [CLIP...]   (all five when none is named)
#   CLIPS_DIR holds screen/ pan/ grain/ flat/ slides/ with f001.png..f100.png; made by
#   bench/clips/make_clips.sh when missing.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-$HERE/../../build}
CLIPS=${2:-$BUILD/bench-clips}
CLI="$BUILD/tools/kelvora-cli"
[ -x "$CLI" ] || { echo "build the kelvora-cli target in $BUILD first" >&2; exit 2; }
for t in ffmpeg ffprobe img2webp webpinfo identify convert bc /usr/bin/time; do
    command -v "$t" >/dev/null || { echo "$t is needed" >&2; exit 2; }
done
NAMES=("${@:3}")
[ ${#NAMES[@]} -gt 0 ] || NAMES=(screen pan grain flat slides)
for c in "${NAMES[@]}"; do
    [ -f "$CLIPS/$c/f100.png" ] || { sh "$HERE/../clips/make_clips.sh" "$CLIPS" "$c" >&2; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
status=0

# Runs a command, leaving "CPU WALL" in $TIMES.
timed() {
    /usr/bin/time -f '%U %S %e' -o "$WORK/time" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; return 1; }
    TIMES=$(awk '{printf "%.2f %.2f", $1 + $2, $3}' "$WORK/time")
}
size() { stat -c %s "$1"; }

# PSNR (dB) of 10 fps frames in folder $1 (d%04d.png, or a file FFmpeg reads) against the clip $2.
psnr_of() {
    local rate=()
    case $1 in *%*) rate=(-framerate 10) ;; esac # a picture sequence: 10 a second, as the clip
    ffmpeg -nostdin -v info "${rate[@]}" -i "$1" -framerate 10 -i "$2/f%03d.png" \
        -lavfi "[0:v]fps=10,format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=shortest=1" -f null - 2>&1 |
        sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p' | tail -1
}

# Frames and total duration as FFmpeg sees them; "N SECONDS".
probe() {
    local n d
    n=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1")
    d=$(ffprobe -v error -select_streams v:0 -show_entries frame=pkt_duration_time -of csv=p=0 "$1" |
        awk '{s += $1} END {printf "%.2f", s}')
    echo "$n $d"
}

# Checks "FRAMES SECONDS" from a decoder against what the clip shows.
check() { # what tool got want_frames
    local what=$1 tool=$2 got=$3 want=$4
    local frames=${got% *} seconds=${got#* }
    if [ "$frames" != "$want" ] || [ "$(echo "$seconds < 9.99 || $seconds > 10.01" | bc -l)" = 1 ]; then
        echo "FAILED: $what: $tool decodes $frames frames, $seconds s (want $want frames, 10 s)" >&2
        status=1
    fi
}

# ImageMagick: frames and the sum of their delays (1/100 s).
im_probe() {
    identify -format '%T\n' "$1" | awk '{n++; s += $1} END {printf "%d %.2f", n, s / 100}'
}
# webpinfo: frames and the sum of their durations (ms).
webp_probe() {
    webpinfo "$1" | awk '/Duration:/ {n++; s += $2} END {printf "%d %.2f", n, s / 1000}'
}

# WebP decoded by ImageMagick, each frame repeated for its time, as 10 fps PNGs in $2.
webp_frames() {
    rm -rf "$2" && mkdir -p "$2/raw"
    convert "$1" -coalesce "$2/raw/r%04d.png"
    local i=0 k=0 t
    for t in $(identify -format '%T ' "$1"); do
        for ((j = 0; j < t / 10; j++)); do
            k=$((k + 1))
            ln -s "$2/raw/r$(printf %04d $i).png" "$2/d$(printf %04d $k).png"
        done
        i=$((i + 1))
    done
}

echo "| clip | GIF (smallest) | WebP lossy q75 | img2webp lossy | WebP lossless | img2webp lossless | APNG | FFmpeg APNG | MP4 CRF 23 | ffmpeg x264 |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for c in "${NAMES[@]}"; do
    src="$CLIPS/$c"
    frames=("$src"/f*.png)
    # Frames that differ from the one before: what the formats that merge repeats store.
    distinct=$(ffmpeg -nostdin -v error -framerate 10 -i "$src/f%03d.png" -f framemd5 - | grep -v '^#' |
        awk -F, '{print $6}' | uniq | wc -l)
    o="$WORK/$c"
    mkdir -p "$o"

    timed "$CLI" gif --optimize --delay 100 -o "$o/k.gif" "${frames[@]}"
    timed ffmpeg -nostdin -v error -framerate 10 -i "$src/f%03d.png" -vf palettegen "$o/pal.png"
    timed ffmpeg -nostdin -v error -framerate 10 -i "$src/f%03d.png" -i "$o/pal.png" \
        -lavfi paletteuse=dither=floyd_steinberg "$o/f.gif"
    gif="$o/k.gif" gifname=kelvora
    [ "$(size "$o/f.gif")" -lt "$(size "$o/k.gif")" ] && gif="$o/f.gif" gifname=ffmpeg
    check "$c $gifname.gif" identify "$(im_probe "$gif")" "$(identify -format '%T\n' "$gif" | wc -l)"
    gifcell="$(size "$gif") B, $(psnr_of "$gif" "$src") dB ($gifname)"

    timed "$CLI" save --quality 75 --delay 100 -o "$o/k.webp" "${frames[@]}"; t_kl=$TIMES
    timed img2webp -lossy -q 75 -m 4 -d 100 "${frames[@]}" -o "$o/i.webp"; t_il=$TIMES
    timed "$CLI" save --lossless --delay 100 -o "$o/kx.webp" "${frames[@]}"; t_kx=$TIMES
    timed img2webp -lossless -m 4 -d 100 "${frames[@]}" -o "$o/ix.webp"; t_ix=$TIMES
    for w in k i kx ix; do
        check "$c $w.webp" webpinfo "$(webp_probe "$o/$w.webp")" "$(webp_probe "$o/$w.webp" | cut -d' ' -f1)"
        check "$c $w.webp" identify "$(im_probe "$o/$w.webp")" "$(webp_probe "$o/$w.webp" | cut -d' ' -f1)"
        webpinfo -quiet "$o/$w.webp" || { echo "FAILED: $c $w.webp: webpinfo finds errors" >&2; status=1; }
    done
    check "$c k.webp" webpinfo "$(webp_probe "$o/k.webp")" "$distinct"
    check "$c kx.webp" webpinfo "$(webp_probe "$o/kx.webp")" "$distinct"
    webp_frames "$o/k.webp" "$o/kd"; p_kl=$(psnr_of "$o/kd/d%04d.png" "$src")
    webp_frames "$o/i.webp" "$o/id"; p_il=$(psnr_of "$o/id/d%04d.png" "$src")
    webp_frames "$o/kx.webp" "$o/kxd"; p_kx=$(psnr_of "$o/kxd/d%04d.png" "$src")

    timed "$CLI" save --delay 100 -o "$o/k.png" "${frames[@]}"; t_ka=$TIMES
    timed ffmpeg -nostdin -v error -framerate 10 -i "$src/f%03d.png" -plays 0 -f apng "$o/f.apng"; t_fa=$TIMES
    check "$c k.png" ffprobe "$(probe "$o/k.png")" "$distinct"
    # ImageMagick reads APNG through FFmpeg and keeps no delays: the frame count only.
    n=$(identify "apng:$o/k.png" | wc -l)
    [ "$n" = "$distinct" ] || { echo "FAILED: $c k.png: identify decodes $n frames (want $distinct)" >&2; status=1; }
    check "$c f.apng" ffprobe "$(probe "$o/f.apng")" 100
    p_ka=$(psnr_of "$o/k.png" "$src")

    timed "$CLI" save --quality 75 --delay 100 -o "$o/k.mp4" "${frames[@]}"; t_km=$TIMES
    timed ffmpeg -nostdin -v error -framerate 10 -i "$src/f%03d.png" -c:v libx264 -crf 23 -pix_fmt yuv420p \
        -movflags +faststart "$o/f.mp4"; t_fm=$TIMES
    check "$c k.mp4" ffprobe "$(probe "$o/k.mp4")" 100
    p_km=$(psnr_of "$o/k.mp4" "$src")
    p_fm=$(psnr_of "$o/f.mp4" "$src")

    cell() { echo "$(size "$1") B, ${2} dB, ${3% *} s CPU (${3#* } s)"; }
    echo "| $c | $gifcell | $(cell "$o/k.webp" "$p_kl" "$t_kl") | $(cell "$o/i.webp" "$p_il" "$t_il") |" \
         "$(cell "$o/kx.webp" "$p_kx" "$t_kx") | $(size "$o/ix.webp") B, ${t_ix% *} s CPU (${t_ix#* } s) |" \
         "$(size "$o/k.png") B, $p_ka dB | $(size "$o/f.apng") B |" \
         "$(cell "$o/k.mp4" "$p_km" "$t_km") | $(cell "$o/f.mp4" "$p_fm" "$t_fm") |"
done
exit $status
