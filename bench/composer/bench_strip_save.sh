#!/bin/sh
# Save GIF of a strip of 300 captured frames of 640x480 as the window does it
# (strip_save_bench: "load from the captured frames", then Save GIF through the animation
# model, as the GIF page calls it) beside `kelvora-cli gif` on the same 300 BMP pictures.
# Best of three runs each: wall seconds and CPU seconds (user + system over all threads;
# the figure to compare on a shared machine). The two GIFs must be the same bytes. Then one
# traced run of the window path lists every file it creates: only the captured and
# animation frame files of the workspace (the crash-restore copies) and the GIF with its
# pending temporary name may appear, and the temporary folder must be unchanged.
# Usage: bench_strip_save.sh [BUILD_DIR]
set -eu
BUILD=${1:-$(dirname "$0")/../../build}
CLI="$BUILD/tools/kelvora-cli"
DRIVER="$BUILD/bench/composer/strip_save_bench"
for x in "$CLI" "$DRIVER"; do [ -x "$x" ] || { echo "build kelvora-cli and strip_save_bench in $BUILD first" >&2; exit 2; }; done
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (Debian package time) is needed" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

echo "making 300 frames of 640x480..." >&2
mkdir "$WORK/frames"
ffmpeg -v error -nostdin -y -f lavfi -i "mandelbrot=s=640x480:r=25" -frames:v 300 "$WORK/frames/f%03d.bmp"

# "WALL CPU" of the fastest run (by each figure) of three.
best() {
    awk 'NR == 1 || $1 < w { w = $1 } NR == 1 || $2 < c { c = $2 } END { printf "%.2f %.2f\n", w, c }'
}
cli_runs() {
    for _ in 1 2 3; do
        /usr/bin/time -f '%e %U %S' -o "$WORK/time" "$CLI" gif --delay 40 -o "$WORK/cli.gif" "$WORK"/frames/f*.bmp
        awk '{ print $1, $2 + $3 }' "$WORK/time"
    done | best
}
window_runs() {
    for _ in 1 2 3; do "$DRIVER" "$WORK/frames" "$WORK/window.gif" "$WORK/kvltemp" 2>"$WORK/listing"; done | best
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
cli=$(cli_runs)
window=$(window_runs)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %8s %8s\n' "" "wall s" "CPU s"
printf '%-34s %8s %8s\n' "kelvora-cli gif (300 BMP files)" $cli
printf '%-34s %8s %8s\n' "window path (300 captured frames)" $window
echo "window / cli CPU: $(echo "$window $cli" | awk '{ printf "%.3f", $2 / $4 }')," \
     "wall: $(echo "$window $cli" | awk '{ printf "%.3f", $1 / $3 }')"
cmp -s "$WORK/cli.gif" "$WORK/window.gif" && echo "the two GIFs are the same bytes" ||
    { echo "the two GIFs differ" >&2; exit 1; }
echo "after the save, $(cat "$WORK/listing")"

if command -v strace >/dev/null; then
    # A temporary folder of its own, empty before the run (the machine's own is shared).
    mkdir "$WORK/tmp"
    TMPDIR="$WORK/tmp" strace -f -qq -e trace=openat,creat,rename,renameat2 -o "$WORK/trace" \
        "$DRIVER" "$WORK/frames" "$WORK/window.gif" "$WORK/kvltemp" >/dev/null 2>&1
    # Files opened for writing, apart from frame files (cf/gf, stored or working name),
    # the workspace and its lock, the GIF and its pending name.
    others=$(grep -E 'O_(WRONLY|RDWR|CREAT)' "$WORK/trace" | grep -o '"[^"]*"' | tr -d '"' | sort -u |
             grep -vE "^$WORK/kvltemp(\.lock|/[cg]f[0-9]+\.(kvl|bmp))?\$" |
             grep -vE "^$WORK/\.?window\.gif" | grep -v '^/dev/' || true)
    if [ -n "$others" ]; then echo "other files written by the window path:"; echo "$others"; else
        echo "the window path writes no file but the frame files and the GIF"; fi
    if [ -z "$(ls -A "$WORK/tmp")" ]; then echo "its temporary folder stays empty"; else
        echo "left in its temporary folder:"; ls -A "$WORK/tmp"; fi
fi
