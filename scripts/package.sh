#!/usr/bin/env bash
# Builds the Debian package of Kelvora in build/packages: the two programs and their manual
# pages and completion are built in build/ (as ./run builds them), then cpack packs what
# `cmake --install` would install, under /usr, with dependencies from dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh kelvora kelvora-cli kelvora_docs
(cd build && cpack -G DEB -B packages)
ls build/packages/kelvora_*.deb
