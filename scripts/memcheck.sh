#!/usr/bin/env bash
# Runs the built program under valgrind (memcheck) in tmux through a scripted
# course run (scripts/course_run.py: menus, text pages, a key-location series, a
# sequence exercise, the calibration, text practice) and fails on any memory
# error or definite leak. Then runs the same course without valgrind and prints
# the program's peak resident memory.
#   scripts/memcheck.sh [build folder]     # default: build/
# Under valgrind the tone runs on SDL's dummy driver, so the open device and its
# audio thread are part of the run on a machine without sound too.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
for tool in valgrind tmux python3; do
  command -v "$tool" >/dev/null || { echo "memcheck: $tool is not installed (apt-get install $tool)" >&2; exit 1; }
done
if [[ ! -x "$build/daktilorama" || ! -f "$build/data/BT.DAT" ]]; then
  cmake -S "$top" -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target daktilorama course_data
fi

log=$(mktemp /tmp/dk-memcheck-XXXXXX.log)
echo "== course run under valgrind (log: $log)"
status=0
SDL_AUDIODRIVER=dummy python3 "$top/scripts/course_run.py" --exe "$build/daktilorama" --data "$build/data" --slow 8 \
  --wrap valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --track-origins=yes --num-callers=30 \
  --suppressions="$top/scripts/memcheck.supp" --log-file="$log" || status=$?
grep -E "ERROR SUMMARY|definitely lost|indirectly lost" "$log" | sed 's/^==[0-9]*== */  /' || true
if ((status != 0)); then
  echo "memcheck: errors or definite leaks (or the run failed); the report:" >&2
  cat "$log" >&2
  exit 1
fi
rm -f "$log"

echo "== the same course run without valgrind, sound as this machine has it"
python3 "$top/scripts/course_run.py" --exe "$build/daktilorama" --data "$build/data" --rss | grep -E "memory|ended"
