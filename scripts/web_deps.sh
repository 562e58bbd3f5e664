#!/usr/bin/env bash
# Fetches Debian's fribidi source package (with Debian's patches applied) into
# build-deps/fribidi, once: the browser build compiles it with emscripten, since
# the system's libfribidi is a native library. apt-get reads a source list of its
# own under build-deps/apt, so the system's apt configuration is left as it is.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$top/build-deps"
if [[ -f "$deps/fribidi/lib/fribidi.h" ]]; then
  exit 0
fi

apt_dir="$deps/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
# The release the system's own libfribidi comes from.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
cat >"$apt_dir/parts/debian-src.sources" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=root")
echo "Fetching Debian's fribidi source package into $deps"
apt-get "${apt_opts[@]}" -qq update
rm -rf "$deps/src"/fribidi*
(cd "$deps/src" && apt-get "${apt_opts[@]}" -qq source fribidi >/dev/null)
tree=$(find "$deps/src" -maxdepth 1 -type d -name 'fribidi-*' | head -n1)
if [[ -z "$tree" || ! -f "$tree/lib/fribidi.h" ]]; then
  echo "web_deps.sh: no fribidi source tree in $deps/src" >&2
  exit 1
fi
rm -rf "$deps/fribidi"
mv "$tree" "$deps/fribidi"
rm -rf "$deps/src" "$apt_dir/cache"
