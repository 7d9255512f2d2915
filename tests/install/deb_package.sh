#!/usr/bin/env bash
# cpack -G DEB, then the package as dpkg sees it: its dependencies come from the binaries,
# it holds what the desktop needs, and unpacked into a scratch root its programs run.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
need cpack dpkg-deb dpkg-shlibdeps objdump
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || fail "cpack: $(tail -20 "$scratch/cpack.log")"
deb=$(ls "$scratch"/out/kelvora_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
dpkg-deb -x "$deb" "$scratch/root"
# Every library a program links comes from a package the package depends on.
multiarch=$(gcc -print-multiarch)
for program in kelvora kelvora-cli; do
  for soname in $(objdump -p "$scratch/root/usr/bin/$program" | awk '/NEEDED/ {print $2}'); do
    owner=$(dpkg -S "*/$multiarch/$soname" 2>/dev/null | head -1 | cut -d: -f1)
    [[ -n $owner ]] || fail "no installed package holds $soname"
    grep -qxF "$owner" <<<"$names" || fail "$program links $soname ($owner) but Depends lacks it: $depends"
  done
done
grep -q libqt6svg6 <<<"$depends" || fail "Depends lacks the SVG plugin for the icon: $depends"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/kelvora ./usr/bin/kelvora-cli ./usr/share/applications/io.github.kelvora.Kelvora.desktop \
         ./usr/share/metainfo/io.github.kelvora.Kelvora.metainfo.xml ./usr/share/man/man1/kelvora-cli.1.gz \
         ./usr/share/bash-completion/completions/kelvora-cli ./usr/share/mime/packages/io.github.kelvora.Kelvora.xml \
         ./usr/share/icons/hicolor/scalable/apps/io.github.kelvora.Kelvora.svg; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
[[ $("$scratch/root/usr/bin/kelvora-cli" --version) == "kelvora-cli $(dpkg-deb -f "$deb" Version)" ]] ||
  fail "kelvora-cli --version from the package: $("$scratch/root/usr/bin/kelvora-cli" --version)"
env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/root/usr/bin/kelvora" --version | grep -qx "kelvora $(dpkg-deb -f "$deb" Version)" ||
  fail "kelvora --version from the package"
echo "package $(basename "$deb"): Depends: $depends"
