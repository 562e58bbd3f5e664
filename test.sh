#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" --test
cd "$top/build"
jobs=$(nproc 2>/dev/null || echo 2)
ctest --output-on-failure -j"$jobs"
