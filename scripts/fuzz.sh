#!/usr/bin/env bash
# Runs one libFuzzer target for a while: scripts/fuzz.sh TARGET SECONDS
# Targets: bmp gif_still png jpeg j2k jp2 tiff pcx tga ico cur pnm wmf emf gif_document
#          import_gif bmp_frame video_open. Needs clang (apt-get install clang). The target is
# built in build-fuzz with AddressSanitizer, UBSan and libFuzzer; it starts from a copy of
# the target's seed corpus (tests/fuzz/corpus/TARGET) and leaves crashes in build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -ne 2 ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS" >&2
  exit 2
fi
target=$1 seconds=$2
if [[ ! -d tests/fuzz/corpus/$target ]]; then
  echo "fuzz.sh: no fuzz target \"$target\" (see tests/fuzz/corpus)" >&2
  exit 2
fi
command -v clang++ >/dev/null || { echo "fuzz.sh: clang is not installed (apt-get install clang)" >&2; exit 1; }
if [[ ! -f build-fuzz/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVORA_FUZZ=ON -DKELVORA_SANITIZE=address,undefined >/dev/null
fi
ninja -C build-fuzz -j2 "fuzz_$target"
work=build-fuzz/corpus/$target
mkdir -p "$work" build-fuzz/crashes
cp -n tests/fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
exec build-fuzz/tests/fuzz/"fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -artifact_prefix=build-fuzz/crashes/"$target"- "$work"
