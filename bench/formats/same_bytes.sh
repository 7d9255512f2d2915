#!/usr/bin/env bash
# Writes a few pictures in every output format with a spread of writer options through two
# kelvora-cli builds and compares the files' sha256: a change that must not move a byte
# (a refactoring of the option plumbing) shows here as a list of differing files.
# usage: bench/formats/same_bytes.sh OLD_CLI NEW_CLI
set -euo pipefail
old=$(realpath "$1") new=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert -size 97x61 gradient:red-blue -swirl 120 photo.png
convert -size 40x33 pattern:checkerboard -colors 2 -type bilevel mono.bmp
convert -size 53x47 plasma:fractal -seed 7 -colors 16 pal.gif
convert photo.png -quality 80 photo.jpg
inputs=(photo.png mono.bmp pal.gif photo.jpg)

cases=(
  "a.bmp|" "a.bmp|--colors bw" "a.bmp|--colors 16 --compression rle" "a.bmp|--colors 256 --compression rle"
  "a.bmp|--colors 65536" "a.bmp|--colors 16m32" "a.bmp|--compression none"
  "a.jpg|" "a.jpeg|--quality 90 --color-space ycbcr" "a.jpg|--quality 0 --color-space rgb --dct ifast"
  "a.jpg|--color-space gray --dct float --smoothing 40 --optimal-huffman" "a.jpg|--color-space cmyk --progressive"
  "a.jpg|--quality 100 --color-space ycck --optimal-huffman --progressive"
  "a.gif|" "a.gif|--colors bw" "a.gif|--colors 16 --interlaced --transparent FF0000"
  "a.gif|--colors 4 --background 00FF00" "a.gif|--colors 128 --transparent 000000 --background 123456"
  "a.tif|" "a.tiff|--compression lzw" "a.tif|--photometric rgbpalette" "a.tif|--compression g4fax --colors bw"
  "a.tif|--compression g3fax1d --colors bw" "a.tif|--compression g3fax2d --photometric whiteiszero"
  "a.tif|--compression ccitt1d --colors bw" "a.tif|--photometric cmyk --compression packbits"
  "a.tif|--colors 16" "a.tif|--colors 256 --photometric blackiszero --compression lzw" "a.tif|--colors 65536"
  "a.tif|--compression jpeg" "a.tif|--photometric ycbcr" "a.tif|--photometric transpmask --colors bw"
  "a.pcx|" "a.pcx|--colors 16 --compression none" "a.pcx|--colors bw" "a.pcx|--colors 16m --compression rle"
  "a.png|" "a.png|--colors 256 --png-filter paeth --png-compression max" "a.png|--colors bw --interlaced"
  "a.png|--png-filter sub --png-compression none --background FF8000"
  "a.png|--colors 256 --background 102030 --png-compression 1"
  "a.tga|" "a.tga|--name job --description pic --compression none" "a.tga|--colors 256 --background 00FFFF"
  "a.tga|--colors bw --compression rle"
  "a.jp2|" "a.jp2|--rate 0.25 --color-space rgb" "a.j2k|--color-space gray --rate 1" "a.j2c|--rate 0.1"
  # refused: the messages must stay the same too
  "a.jpg|--quality 101" "a.jpg|--color-space Foo" "a.jpg|--smoothing x" "a.jp2|--rate x" "a.jp2|--rate 2"
  "a.png|--compression rle" "a.gif|--transparent zz" "a.tif|--colors 17" "a.xyz|"
)
exports=(
  "bmp|--colors 256 --compression rle" "jpg|--quality 75" "gif|--colors 8 --interlaced" "tif|--compression lzw"
  "pcx|" "png|--colors 256 --png-filter sub" "tga|--tga-name job --description d" "jp2|--rate 0.3"
  "jpeg2000|--color-space gray" "tiff|--photometric cmyk"
)

run_all() { # CLI DIR
  local cli=$1 dir=$2 n=0
  mkdir -p "$dir"
  cp "${inputs[@]}" "$dir"
  cd "$dir"
  for in in "${inputs[@]}"; do
    for c in "${cases[@]}"; do
      n=$((n + 1))
      local out=${c%%|*} opts=${c#*|}
      # shellcheck disable=SC2086
      "$cli" convert "$in" "$n-${in%.*}-$out" $opts >/dev/null 2>"$n.err" || echo "exit $?" >>"$n.err"
    done
  done
  for e in "${exports[@]}"; do
    n=$((n + 1))
    local fmt=${e%%|*} opts=${e#*|}
    # shellcheck disable=SC2086
    mkdir "x$n"
    "$cli" export --format "$fmt" $opts -o "x$n" "${inputs[@]}" >/dev/null 2>"$n.err" || echo "exit $?" >>"$n.err"
  done
  cd ..
}
run_all "$old" old
run_all "$new" new
(cd old && find . -type f ! -name '*.err' | sort | xargs sha256sum) >old.sum
(cd new && find . -type f ! -name '*.err' | sort | xargs sha256sum) >new.sum
files=$(wc -l <old.sum)
failed=0
for f in old/*.err; do
  b=new/${f#old/}
  [[ -s $f ]] && failed=$((failed + 1))
  # The first line is the message; the usage that may follow is allowed to change.
  if [[ "$(head -1 "$f")" != "$(head -1 "$b")" ]]; then
    echo "different messages: ${f#old/}: $(head -1 "$f") / $(head -1 "$b")"
  fi
done
echo "$failed runs refused or failed alike"
if diff old.sum new.sum; then
  echo "$files files, all the same bytes"
else
  echo "some files differ" >&2
  exit 1
fi
