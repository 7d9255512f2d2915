#!/usr/bin/env bash
# Installs the Debian package for real (as root, as CI runs), checks what a user would,
# and removes it again, leaving nothing behind. Makes the package first when none is
# given: scripts/check-package.sh [PACKAGE.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $(id -u) -eq 0 ]] || { echo "check-package.sh installs packages: run it as root" >&2; exit 1; }
deb=${1:-}
if [[ -z $deb ]]; then
  scripts/package.sh >/dev/null
  deb=$(ls -t build/packages/kelvora_*.deb | head -1)
fi
deb=$(realpath "$deb")
fail() { echo "FAIL: $*" >&2; exit 1; }
id=io.github.kelvora.Kelvora

echo "== Installing $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
dpkg-query -W -f='${Status}' kelvora | grep -q "install ok installed" || fail "kelvora is not installed"
[[ $(command -v kelvora-cli) == /usr/bin/kelvora-cli ]] || fail "kelvora-cli is not on PATH in /usr/bin"
kelvora-cli --version
kelvora --version
desktop-file-validate /usr/share/applications/$id.desktop
appstreamcli validate --no-net /usr/share/metainfo/$id.metainfo.xml >/dev/null
# The menu finds the entry (the desktop database trigger ran) and its icon.
grep -q "$id.desktop" /usr/share/applications/mimeinfo.cache || fail "the desktop database does not list the entry"
[[ -f /usr/share/icons/hicolor/48x48/apps/$id.png ]] || fail "no 48x48 icon"
grep -q 'application/x-kelvora-project' /usr/share/mime/globs2 || fail "the project file type is not registered"
MANWIDTH=80 man kelvora-cli | grep -q 'import-gif' || fail "man kelvora-cli does not read"
[[ -f /usr/share/bash-completion/completions/kelvora-cli ]] || fail "no completion"

# The program does its work from the installed place.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 32x24 xc:red "$work/a.png"
convert -size 32x24 xc:blue "$work/b.png"
kelvora-cli gif --delay 100 -o "$work/out.gif" "$work/a.png" "$work/b.png"
[[ $(identify "$work/out.gif" | wc -l) -eq 2 ]] || fail "the installed kelvora-cli wrote no two-frame GIF"
# The window starts on a virtual display with a GIF named on the command line.
if command -v xvfb-run >/dev/null; then
  # SIGTERM closes the window the normal way: it ends with status 0.
  XDG_CACHE_HOME=$work/cache xvfb-run -a bash -c 'kelvora "$0" & pid=$!; sleep 5; kill $pid; wait $pid' \
    "$work/out.gif" >"$work/log" 2>&1 || fail "kelvora out.gif: $(cat "$work/log")"
fi

echo "== Removing kelvora"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq kelvora >/dev/null
left=$(ls /usr/bin/kelvora /usr/bin/kelvora-cli /usr/share/applications/$id.desktop \
          /usr/share/icons/hicolor/*/apps/$id.* /usr/share/man/man1/kelvora*.1.gz 2>/dev/null || true)
[[ -z $left ]] || fail "left behind after removal: $left"
grep -q "$id.desktop" /usr/share/applications/mimeinfo.cache 2>/dev/null && fail "the desktop database still lists the entry"
grep -q 'application/x-kelvora-project' /usr/share/mime/globs2 && fail "the project file type is still registered"
echo "package installs, runs and removes cleanly"
