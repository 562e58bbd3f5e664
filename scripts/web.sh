#!/usr/bin/env bash
# Builds the course for the browser into build-web/site/ (index.html, page.js,
# daktilorama.js, daktilorama.wasm with BT.DAT and the practice files inside, and
# sw.js, manifest.webmanifest and daktilorama.svg for use offline and installed): a
# static site that any web server can serve. Needs what scripts/setup.sh --web
# installs; the data files come from the host build's data tool (build/, target
# course_data), built here first. Prints the site's folder.
#   scripts/web.sh [-j N]
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
if [[ "${1:-}" == "-j" && -n "${2:-}" ]]; then
  jobs=$2
fi

# emscripten's JavaScript optimiser needs acorn, which Debian installs here; a node
# that is not Debian's does not look there.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

for tool in emcmake emcc; do
  if ! command -v "$tool" >/dev/null; then
    echo "web.sh: $tool is missing: run scripts/setup.sh --web" >&2
    exit 1
  fi
done
if [[ ! -f "$top/build-deps/fribidi/lib/fribidi.h" ]]; then
  echo "web.sh: the fribidi source is missing: run scripts/setup.sh --web" >&2
  exit 1
fi

if [[ ! -f "$top/build/CMakeCache.txt" ]]; then
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$top/build" -j"$jobs" --target course_data >/dev/null

if [[ ! -f "$top/build-web/CMakeCache.txt" ]]; then
  emcmake cmake -S "$top" -B "$top/build-web" -DCMAKE_BUILD_TYPE=Release \
    -DDK_WEB_DATA_DIR="$top/build/data" >/dev/null
fi
cmake --build "$top/build-web" -j"$jobs"
echo "$top/build-web/site"
