#!/usr/bin/env python3
# Times the editing benchmarks beside ImageMagick's nearest equivalent operations on the
# same 1920 x 1080 picture (ImageMagick limited to one thread) and prints the ratios.
# Usage: compare_imagemagick.py BUILD_DIR [RUNS]
import json
import os
import resource
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
bench = os.path.join(build, "bench", "editing", "editing_bench")

# benchmark name -> ImageMagick operators doing the nearest equivalent thing
PAIRS = [
    ("BM_ResampleLanczos3", ["-filter", "Lanczos", "-resize", "640x360!"]),
    ("BM_ResampleFastLinear", ["-scale", "640x360!"]),
    ("BM_Rotate30Antialiased", ["-background", "#F0F0F0", "-rotate", "-30"]),
    ("BM_HSVvar", ["-define", "modulate:colorspace=HSB", "-modulate", "90,110,111"]),
]


def magick_seconds(picture, ops):
    """Best of `runs` CPU times (user + system) of one convert run reading `picture` and
    applying `ops`. CPU time rather than wall time keeps the figures steady on a busy machine."""
    best = None
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(["convert", "-limit", "thread", "1", picture, *ops, "null:"], check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        t = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best = t if best is None else min(best, t)
    return best


def main():
    with tempfile.TemporaryDirectory() as tmp:
        picture = os.path.join(tmp, "picture.bmp")
        subprocess.run([bench], env={**os.environ, "KV_BENCH_PICTURE": picture}, check=True)
        out = subprocess.run([bench, "--benchmark_format=json",
                              "--benchmark_filter=" + "|".join(n for n, _ in PAIRS)],
                             check=True, capture_output=True, text=True).stdout
        ours = {b["name"]: b["cpu_time"] / 1000.0 for b in json.loads(out)["benchmarks"]}  # ms -> s
        load = magick_seconds(picture, [])  # reading the file, subtracted from every run
        print(f"ImageMagick read+startup baseline: {load * 1000:.1f} ms (subtracted)")
        print(f"{'operation (CPU time)':28} {'kelvora ms':>11} {'magick ms':>10} {'ratio':>7}")
        for name, ops in PAIRS:
            theirs = max(magick_seconds(picture, ops) - load, 1e-6)
            mine = ours[name]
            print(f"{name:28} {mine * 1000:11.2f} {theirs * 1000:10.2f} {theirs / mine:6.2f}x")
        print("ratio = ImageMagick time / kelvora time (above 1: kelvora is faster)")


if __name__ == "__main__":
    main()
