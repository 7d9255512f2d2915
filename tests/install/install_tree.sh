#!/usr/bin/env bash
# cmake --install into a scratch prefix, then what the desktop does with it: the desktop
# entry and metainfo validate without a warning, the icon it names resolves at every size,
# the project file type registers, the manual pages read without a groff warning and list
# every command and option, and Tab completes kelvora-cli's commands, options and files.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$1
need desktop-file-validate appstreamcli update-mime-database man identify
if [[ ! -r /usr/share/bash-completion/bash_completion ]]; then
  [[ ${CI:-} == true ]] && fail "bash-completion is not installed (required under CI=true)"
  echo "SKIP: bash-completion is not installed"; exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/usr" >/dev/null
share=$scratch/usr/share
id=io.github.kelvora.Kelvora

# The desktop entry and metainfo: no errors, no warnings, no hints.
out=$(desktop-file-validate "$share/applications/$id.desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" 2>&1) || fail "appstreamcli: $out"
grep -qE '^[EWI]:' <<<"$out" && fail "appstreamcli: $out"

# What the entry names resolves: the program and the icon at every size it is drawn.
exec_cmd=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$share/applications/$id.desktop")
[[ -x $scratch/usr/bin/$exec_cmd ]] || fail "Exec=$exec_cmd is not installed in bin"
icon=$(sed -n 's/^Icon=//p' "$share/applications/$id.desktop")
[[ -s $share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no scalable icon $icon"
for size in 16 22 24 32 48 64 128 256 512; do
  png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
  [[ $(identify -format '%wx%h' "$png") == "${size}x${size}" ]] || fail "$png is not ${size}x${size}"
done

# The project file type: the database takes the file and maps *.kelvora to it.
XDG_DATA_DIRS=$share update-mime-database "$share/mime" || fail "update-mime-database refused the file type"
grep -q 'application/x-kelvora-project:\*\.kelvora' "$share/mime/globs2" || fail "*.kelvora is not registered"
grep -q 'application/x-kelvora-project' "$share/applications/$id.desktop" || fail "the entry does not open projects"

# The manual pages: read without a warning; every command and option of --help is there.
for page in kelvora kelvora-cli; do
  file=$share/man/man1/$page.1.gz
  text=$(MANWIDTH=100 man --warnings -l "$file" 2>"$scratch/warnings") || fail "man $page failed"
  [[ ! -s $scratch/warnings ]] || fail "man $page: $(cat "$scratch/warnings")"
  grep -q "NAME" <<<"$text" || fail "man $page has no NAME"
done
cli=$scratch/usr/bin/kelvora-cli
man_cli=$(MANWIDTH=200 man -l "$share/man/man1/kelvora-cli.1.gz" 2>/dev/null)
commands=$("$cli" --help | sed -n '/^commands:/,/^$/s/^  \([a-z-]*\) .*/\1/p')
[[ -n $commands ]] || fail "kelvora-cli --help lists no commands"
for c in $commands; do
  grep -q "^   $c\$" <<<"$man_cli" || fail "man kelvora-cli has no section for $c"
  for o in $("$cli" "$c" --help | grep -oE -- '(^|[ [])--?[a-z][a-z0-9-]*' | tr -d ' [' | sort -u); do
    grep -qe "$o" <<<"$man_cli" || fail "man kelvora-cli does not name $c $o"
  done
done

# Completion, as bash runs it when Tab is pressed.
complete_line() { # WORDS...: the words of the line, the last one being completed
  bash -c 'source /usr/share/bash-completion/bash_completion
           source "$0"
           COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
           _kelvora_cli kelvora-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
           printf "%s\n" "${COMPREPLY[@]}" | sort' \
    "$share/bash-completion/completions/kelvora-cli" "$@"
}
expect() { # EXPECTED WORDS...
  local want=$1; shift
  local got; got=$(complete_line "$@" | tr '\n' ' ' | sed 's/ $//')
  [[ $got == "$want" ]] || fail "completing '$*': expected '$want', got '$got'"
}
expect "gif" kelvora-cli gi
expect "import import-gif info" kelvora-cli i
expect "--delay --delays" kelvora-cli gif --del
expect "--version" kelvora-cli --vers
mkdir -p "$scratch/files" && touch "$scratch/files/"{clip.mp4,a.gif,notes.txt}
cd "$scratch/files"
expect "a.gif clip.mp4" kelvora-cli info ""
echo "installed tree: desktop entry, metainfo, icons, file type, manual pages and completion check out"
