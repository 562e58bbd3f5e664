#!/usr/bin/env bash
# Installs the Debian packages the course needs to build, run and test, when any
# is missing (as root, or through sudo), then configures and builds into build/.
# --web adds what the browser build needs (emscripten, and Debian's fribidi source
# compiled into it); --test adds the test tools, the browser build's among them.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

packages=(build-essential cmake pkg-config libncurses-dev libsdl2-dev libsqlite3-dev
          libfribidi-dev libx11-dev libgtest-dev python3 unifont libstb-dev)
web=0
web_packages=(emscripten node-acorn dpkg-dev)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(tmux python3 clang libclang-rt-dev valgrind desktop-file-utils groff-base man-db file
            xvfb xdotool imagemagick x11-utils xkb-data)
  packages+=("${web_packages[@]}" chromium chromium-driver python3-selenium)
  web=1
elif [[ "${1:-}" == "--web" ]]; then
  packages+=("${web_packages[@]}")
  web=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  elif command -v sudo >/dev/null; then
    sudo apt-get update -qq
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing Debian packages: ${missing[*]}; install them as root and run again." >&2
    exit 1
  fi
fi

if ((web)); then
  "$top/scripts/web_deps.sh"
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
