#!/usr/bin/env bash
# The monkey test for longer, on a random seed, under AddressSanitizer and UBSan:
#   scripts/monkey.sh [SECONDS]     (default 300)
# Prints the seed first; KV_MONKEY_SEED=N scripts/monkey.sh replays a run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
seed=${KV_MONKEY_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
echo "monkey seed $seed, $seconds s"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_SANITIZE=address,undefined \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" >/dev/null
ninja -C build-asan -j2 monkey_tests
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM="offscreen:configfile=$(pwd)/tests/support/offscreen-screen.json"
KV_MONKEY_SEED=$seed KV_MONKEY_SECONDS=$seconds build-asan/tests/app/monkey_tests || {
  echo "monkey failed; replay with KV_MONKEY_SEED=$seed scripts/monkey.sh $seconds" >&2
  exit 1
}
