#!/usr/bin/env bash
# Builds the Debian package: a release build for the /usr prefix in build-deb/
# (so the program's compiled-in data folder is /usr/share/daktilorama), then
# cpack. Prints the package's path. Needs what scripts/setup.sh installs.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$top/build-deb"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DDK_TESTS=OFF >/dev/null
cmake --build "$out" -j"$jobs" >/dev/null
rm -f "$out"/daktilorama_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
ls "$out"/daktilorama_*.deb
