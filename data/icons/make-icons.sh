#!/usr/bin/env bash
# Renders the application icon's PNG sizes from the SVG (needs rsvg-convert, Debian
# package librsvg2-bin). The PNGs are kept in the tree, so building needs no renderer.
set -euo pipefail
cd "$(dirname "$0")"
id=io.github.kelvora.Kelvora
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "png/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$id.svg" -o "png/${size}x${size}/$id.png"
done
