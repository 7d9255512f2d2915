#!/usr/bin/env bash
# Writes the translation template translations/kelvora.ts from every tr() and
# QCoreApplication::translate() in the program's sources, with Qt's lupdate (Debian
# package qt6-l10n-tools). Translators copy it to kelvora_LANG.ts; lrelease makes the .qm
# that the program loads from translations/ beside it or share/kelvora/translations.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=${LUPDATE:-}
if [[ -z $lupdate ]]; then
  for c in /usr/lib/qt6/bin/lupdate "$(command -v lupdate6 || true)" "$(command -v lupdate || true)"; do
    [[ -n $c && -x $c ]] && { lupdate=$c; break; }
  done
fi
[[ -n $lupdate ]] || { echo "update-translations.sh: lupdate not found (apt-get install qt6-l10n-tools)" >&2; exit 1; }
mkdir -p translations
dirs=(app shell composer editing export transitions video recording timeline)
existing=()
for d in "${dirs[@]}"; do [[ -d $d ]] && existing+=("$d"); done
"$lupdate" -silent -I . -locations relative -no-obsolete -extensions cpp,h "${existing[@]}" -ts translations/kelvora.ts
echo "translations/kelvora.ts: $(grep -c '<message' translations/kelvora.ts) texts"
