#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the normal build with the
# browser build's site in Chromium, the installed course and its Debian package,
# then the whole suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets, and a scripted course run under
# valgrind.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" --test
jobs=$(nproc 2>/dev/null || echo 2)

echo "== the course for the browser: scripts/web.sh"
"$top/scripts/web.sh" -j"$jobs"

echo "== tests"
(cd "$top/build" && ctest --output-on-failure -j"$jobs")

echo "== the installed course: cmake --install and the Debian package"
deb=$("$top/scripts/package.sh")
python3 "$top/tests/package/check_install.py" --build "$top/build" --deb "$deb"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DDK_SANITIZE=ON >/dev/null
cmake --build "$top/build-asan" -j"$jobs"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$top/tests/lsan.supp":print_suppressions=0
(cd "$top/build-asan" && ctest --output-on-failure -j"$jobs")

echo "== fuzz targets, a fixed number of runs each"
"$top/scripts/fuzz.sh"

echo "== memory: a scripted course run under valgrind"
"$top/scripts/memcheck.sh" "$top/build"
