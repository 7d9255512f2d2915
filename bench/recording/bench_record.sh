#!/usr/bin/env bash
# Screen recording: 1920x1080 at 30 fps (target: at least 98 % of the asked-for frames
# taken, on the 2-core machine), and a mostly still desktop at 15 fps (target: under
# 200 MB held after 60 s). A small 10 fps test pattern plays in a corner of the screen.
# Usage: bench/recording/bench_record.sh [SECONDS]  (default 60; shorter on a shared machine)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
ninja -C build record_bench >/dev/null
bench=build/bench/recording/record_bench
xvfb-run -a -s "-noreset -screen 0 1920x1080x24" bash -c "
  ffplay -loglevel error -an -f lavfi -i testsrc=size=320x200:rate=10 -noborder -left 100 -top 100 >/dev/null 2>&1 &
  player=\$!
  sleep 2
  echo '== 1920x1080, 30 fps, $seconds s'
  $bench $seconds 30
  echo '== mostly still desktop, 15 fps, $seconds s'
  $bench $seconds 15
  kill \$player
"
