#!/usr/bin/env bash
# Replays, once each, every fuzz target's seed corpus (tests/fuzz/corpus/TARGET) and the
# damaged files of tests/regressions that lead to it, through the libFuzzer targets built
# with clang, AddressSanitizer and UBSan in build-fuzz (only the fuzz targets and what they
# link). clang's sanitizers see faults that the GCC sanitizer build misses (an inlined
# memcpy whose source and destination overlap); any report fails. Used by ./test.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { echo "fuzz_replay.sh: clang is not installed (apt-get install clang)" >&2; exit 1; }
jobs=$(nproc 2>/dev/null || echo 2)
launcher=()
if command -v ccache >/dev/null; then
  ccache="env;CCACHE_BASEDIR=$(pwd);CCACHE_NOHASHDIR=1;ccache"
  launcher=("-DCMAKE_C_COMPILER_LAUNCHER=$ccache" "-DCMAKE_CXX_COMPILER_LAUNCHER=$ccache")
fi
# -O1 with line tables only, as the GCC sanitizer build: reports still name lines.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVORA_FUZZ=ON -DKELVORA_SANITIZE=address,undefined "${launcher[@]}" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" >/dev/null
targets=()
for dir in tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
ninja -C build-fuzz -j"$jobs" "${targets[@]/#/fuzz_}"

# The targets a damaged file goes through, by its extension (GIFs: the import, the
# document reader and the still loader).
targets_for() {
  case "${1,,}" in
    *.gif) echo import_gif gif_document gif_still ;;
    *.bmp) echo bmp bmp_frame ;;
    *.png) echo png import_apng ;;
    *.apng) echo import_apng ;;
    *.webp) echo import_webp ;;
    *.jpg | *.jpeg) echo jpeg ;;
    *.j2k) echo j2k ;;
    *.jp2) echo jp2 ;;
    *.tif | *.tiff) echo tiff ;;
    *.pcx) echo pcx ;;
    *.tga) echo tga ;;
    *.ico) echo ico ;;
    *.cur) echo cur ;;
    *.ppm | *.pgm | *.pbm) echo pnm ;;
    *.wmf) echo wmf ;;
    *.emf) echo emf ;;
    *.avi | *.mp4 | *.mkv) echo video_open ;;
    *.kelvora) echo project ;;
  esac
}

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
  files=(tests/fuzz/corpus/"$t"/*)
  for f in tests/regressions/*; do
    for u in $(targets_for "$f"); do [[ $u == "$t" ]] && files+=("$f"); done
  done
  log=build-fuzz/replay-$t.log
  # Files (not folders) as arguments: each runs once, and nothing is mutated.
  if build-fuzz/tests/fuzz/"fuzz_$t" -rss_limit_mb=2048 -timeout=60 "${files[@]}" >"$log" 2>&1; then
    echo "fuzz replay $t: ${#files[@]} files"
  else
    echo "fuzz replay $t: FAILED (see below)"
    grep -v '^Running: \|^Executed ' "$log" | tail -n 60
    status=1
  fi
done
exit $status
