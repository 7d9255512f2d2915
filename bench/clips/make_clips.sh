#!/bin/sh
# Makes the five benchmark clips, 100 frames of 640x480 each, as PNG frames f001.png ..
# f100.png (every tool reads the same pixels), one folder per clip under OUTDIR:
#   screen  a terminal on a desktop: commands typed one character every second frame, their
#           output appearing at once, and a mouse pointer moving across;
#   pan     a pan across a photograph (Garden.jpg of Debian's mate-backgrounds);
#   grain   a slow zoom into another photograph (LadyBird.jpg) with moving film grain;
#   flat    flat-colour shapes moving over a plain background (anti-aliased edges);
#   slides  four slides, each held, joined by cross-fades of eight frames.
# The same tools and packages give the same frames byte for byte: no clock, no unseeded
# randomness, no time stamps in the PNG files.
# Usage: make_clips.sh OUTDIR [CLIP...]   (all five when none is named)
# Needs ffmpeg, ImageMagick (convert, composite), the mate-backgrounds package and a
# monospace TrueType font found by fc-match (bench/packages.txt lists them).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [screen|pan|grain|flat|slides]..." >&2; exit 2; }
OUT=$1
shift
CLIPS=${*:-screen pan grain flat slides}
PHOTOS=/usr/share/backgrounds/mate/nature
for t in ffmpeg convert composite fc-match; do
    command -v $t >/dev/null || { echo "$t is needed" >&2; exit 2; }
done
[ -r "$PHOTOS/Garden.jpg" ] || { echo "the photographs come from the Debian package mate-backgrounds" >&2; exit 2; }
MONO=$(fc-match -f '%{file}' 'monospace:style=Regular')
SANS=$(fc-match -f '%{file}' 'sans-serif:style=Regular')
SANSB=$(fc-match -f '%{file}' 'sans-serif:style=Bold')
W=640 H=480 N=100
mkdir -p "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT INT TERM

# PNG without time stamps or other text chunks, so a rerun writes the same bytes.
IM_PNG="-define png:exclude-chunks=date,time,tEXt,zTXt,iTXt -depth 8"
fresh() { rm -rf "$OUT/$1"; mkdir -p "$OUT/$1"; }
ffpng() { ffmpeg -v error -nostdin -y -bitexact "$@"; }

screen() {
    fresh screen
    # The pointer: a white arrow with a black edge, on transparency.
    convert -size 13x20 xc:none -fill white -stroke black -strokewidth 1 \
        -draw "polygon 1,1 1,16 5,12 8,18 10,17 7,11 12,11" $IM_PNG "$TMP/pointer.png"
    font="fontfile=$MONO:fontsize=14:fontcolor=0xd0d0d0"
    x0=40 y0=80 lh=18
    f="[0]drawbox=x=30:y=40:w=580:h=370:color=0x1e1e1e:t=fill"
    f="$f,drawbox=x=30:y=40:w=580:h=26:color=0x3c3c3c:t=fill"
    f="$f,drawtext=$font:text='user@kelvora\: ~/src':x=250:y=46"
    f="$f,drawbox=x=0:y=450:w=640:h=30:color=0x2b2b2b:t=fill"
    line=0 n=0
    # prompt + command typed from frame n, one character every second frame; then output.
    type_line() { # command  output lines...
        cmd=$1
        shift
        y=$((y0 + line * lh))
        f="$f,drawtext=$font:fontcolor=0x6ad06a:text='user@kelvora\:~/src\$':x=$x0:y=$y:enable='gte(n,$n)'"
        cx=$((x0 + 168))
        i=1
        while [ $i -le ${#cmd} ]; do
            prefix=$(printf '%s' "$cmd" | cut -c1-$i)
            if [ $i -lt ${#cmd} ]; then en="between(n,$((n + 2 * i - 2)),$((n + 2 * i - 1)))"; else en="gte(n,$((n + 2 * i - 2)))"; fi
            f="$f,drawtext=$font:text='$prefix':x=$cx:y=$y:enable='$en'"
            i=$((i + 1))
        done
        n=$((n + 2 * ${#cmd} + 2))
        line=$((line + 1))
        for out in "$@"; do
            f="$f,drawtext=$font:text='$out':x=$x0:y=$((y0 + line * lh)):enable='gte(n,$n)'"
            line=$((line + 1))
        done
        n=$((n + 2))
    }
    type_line "make -j2" "Building CXX object gif/lossy.cpp.o" "Linking CXX executable kelvora"
    type_line "ls -l build" "total 12" "drwxr-xr-x 4 user user 4096 bench" "-rwxr-xr-x 1 user user 9120 kelvora"
    type_line "git status --short" " M composer/gif_optimize.cpp" "?? bench/clips/"
    type_line "echo done"
    ffpng -f lavfi -i "color=c=0x4a6f8a:s=${W}x${H}:r=25" -i "$TMP/pointer.png" \
        -filter_complex "$f[d];[d][1]overlay=x='500-4*n':y='90+3*n'" -frames:v $N "$OUT/screen/f%03d.png"
}

pan() {
    fresh pan
    # Scaled to 1280 x 800 and crossed by the 640 x 480 window: 6.4 px right, 1.5 down a frame.
    ffpng -loop 1 -i "$PHOTOS/Garden.jpg" \
        -vf "scale=1280:800:flags=lanczos,crop=$W:$H:x='trunc(n*6.4)':y='trunc(n*1.5)',format=rgb24" \
        -frames:v $N "$OUT/pan/f%03d.png"
}

grain() {
    fresh grain
    ffpng -loop 1 -i "$PHOTOS/LadyBird.jpg" \
        -vf "scale=1280:800:flags=lanczos,zoompan=z='1+0.002*on':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=1:s=${W}x${H}:fps=25,noise=alls=14:allf=t+u:all_seed=4242,format=rgb24" \
        -frames:v $N "$OUT/grain/f%03d.png"
}

flat() {
    fresh flat
    i=0
    while [ $i -lt $N ]; do
        cx=$((60 + i * 5)) sx=$((500 - i * 4)) sy=$((40 + i * 3)) ty=$((120 + (i % 50) * 4))
        [ $i -ge 50 ] && ty=$((320 - (i - 50) * 4))
        convert -size ${W}x${H} xc:'#f4e9d8' \
            -fill '#2d6a8f' -draw "rectangle 0,400 639,479" \
            -fill '#e4572e' -draw "circle $cx,200 $((cx + 45)),200" \
            -fill '#17bebb' -draw "rectangle $sx,$sy $((sx + 70)),$((sy + 70))" \
            -fill '#ffc914' -draw "polygon 320,$ty 370,$((ty + 80)) 270,$((ty + 80))" \
            -fill '#76b041' -draw "roundrectangle $((i * 6)),420 $((i * 6 + 90)),460 12,12" \
            $IM_PNG "$OUT/flat/$(printf 'f%03d.png' $((i + 1)))"
        i=$((i + 1))
    done
}

slides() {
    fresh slides
    slide() { # file title body-lines...
        file=$1 title=$2
        shift 2
        y=102
        for l in "$@"; do
            y=$((y + 48))
            set -- "$@" -annotate +70+$y "$l"
            shift
        done
        convert -size ${W}x${H} xc:white -fill '#1f4e79' -draw 'rectangle 0,0 639,90' \
            -fill '#f0a30a' -draw 'rectangle 0,90 639,96' \
            -font "$SANSB" -pointsize 34 -fill white -annotate +40+60 "$title" \
            -font "$SANS" -pointsize 24 -fill '#222222' "$@" $IM_PNG "$file"
    }
    slide "$TMP/s1.png" "Kelvora 2.0" "GIFs that fit where they are posted" "" "  a quality setting" "  lossy compression" "  a target size"
    slide "$TMP/s2.png" "Why size matters" "- chats cut files at a few MB" "- wikis and trackers at 10 MB" "- nobody likes to re-encode"
    slide "$TMP/s3.png" "Measured" "- five clips, 100 frames each" "- four encoders side by side" "- size against PSNR"
    convert -size ${W}x${H} xc:white -fill '#1f4e79' -draw 'rectangle 0,0 639,90' \
        -font "$SANSB" -pointsize 34 -fill white -annotate +40+60 "Results" \
        -fill '#e4572e' -draw 'rectangle 100,380 160,200' -fill '#17bebb' -draw 'rectangle 220,380 280,150' \
        -fill '#ffc914' -draw 'rectangle 340,380 400,260' -fill '#76b041' -draw 'rectangle 460,380 520,300' \
        -fill '#222222' -draw 'line 80,381 560,381' $IM_PNG "$TMP/s4.png"
    # 22 frames held, 8 of fade, three times, then the last slide for 10.
    k=1
    for s in 1 2 3 4; do
        hold=22
        [ $s -eq 4 ] && hold=10
        j=0
        while [ $j -lt $hold ]; do
            cp "$TMP/s$s.png" "$OUT/slides/$(printf 'f%03d.png' $k)"
            k=$((k + 1)) j=$((j + 1))
        done
        [ $s -eq 4 ] && break
        j=1
        while [ $j -le 8 ]; do
            composite -blend $((j * 100 / 9)) "$TMP/s$((s + 1)).png" "$TMP/s$s.png" $IM_PNG \
                "$OUT/slides/$(printf 'f%03d.png' $k)"
            k=$((k + 1)) j=$((j + 1))
        done
    done
}

for c in $CLIPS; do
    case $c in
    screen | pan | grain | flat | slides) echo "making $c..." >&2; $c ;;
    *) echo "unknown clip $c" >&2; exit 2 ;;
    esac
done
