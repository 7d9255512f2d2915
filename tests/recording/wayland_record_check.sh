#!/usr/bin/env bash
# Records the headless Wayland desktop of scripts/wayland-session.sh through the ScreenCast
# portal with kelvora-cli and compares the first frame with grim's screenshot of the same
# screen (a four-colour picture as the output's background); before that, reads a pattern
# stream published on the session's PipeWire (no portal). Not part of ctest: it needs
# the rig's packages and a few seconds of a whole desktop; run it by hand or in CI.
# Exit 0 when the recording shows what grim shows; otherwise says where it stopped.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert -size 1280x720 xc:white -fill '#E02020' -draw 'rectangle 0,0 639,359' -fill '#2040E0' \
  -draw 'rectangle 640,0 1279,359' -fill '#20C040' -draw 'rectangle 0,360 639,719' background.png
# First the stream-reading half alone: a pattern published on the session's PipeWire.
"$repo/scripts/wayland-session.sh" "$repo/build/tests/recording/pipewire_frames_check" ||
  { echo "FAIL: reading a PipeWire video stream (pipewire_frames_check)" >&2; exit 1; }
status=0
KV_WAYLAND_BACKGROUND=$work/background.png "$repo/scripts/wayland-session.sh" sh -c \
  'grim shot.png && kelvora-cli record --backend portal --seconds 2 --fps 5 -o wl.gif' || status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: the recording inside the Wayland session ended with status $status (its message is above)" >&2
  exit 1
fi
[[ -s shot.png ]] || { echo "FAIL: grim took no screenshot" >&2; exit 1; }
frames=$(identify wl.gif | wc -l)
mean=$(convert 'wl.gif[0]' -format '%[fx:mean]' info:)
psnr=$(compare -metric PSNR 'wl.gif[0]' shot.png null: 2>&1 || true)
echo "frames: $frames, first frame's mean brightness: $mean, PSNR against grim: $psnr dB"
awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' || { echo "FAIL: the recording is black" >&2; exit 1; }
[[ $psnr == inf* ]] || awk -v p="$psnr" 'BEGIN { exit !(p > 30) }' ||
  { echo "FAIL: the recording does not show what grim shows" >&2; exit 1; }
echo "OK"
