#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each over its
# seed corpus, tests/fuzz/corpus/<name>, plus the saved findings,
# tests/fuzz/regressions/<name>. Default: a short fixed number of runs, as the
# test command uses; give a number of seconds for a longer run:
#   scripts/fuzz.sh            # every target, fixed runs
#   scripts/fuzz.sh 600        # every target, 10 minutes each, new inputs kept
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DDK_FUZZ=ON -DDK_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs"

seconds=${1:-}
for exe in "$top"/build-fuzz/tests/fuzz/fuzz_*; do
  [[ -x "$exe" ]] || continue
  name=$(basename "$exe"); name=${name#fuzz_}
  seeds="$top/tests/fuzz/corpus/$name"
  regressions="$top/tests/fuzz/regressions/$name"
  mkdir -p "$seeds"
  dirs=("$seeds")
  [[ -d "$regressions" ]] && dirs+=("$regressions")
  work=$(mktemp -d)
  if [[ -n "$seconds" ]]; then
    echo "== fuzz $name for ${seconds}s (new inputs kept in $seeds)"
    "$exe" -max_total_time="$seconds" -artifact_prefix="$top/tests/fuzz/" "$seeds" "${dirs[@]:1}"
  else
    echo "== fuzz $name"
    if ! out=$("$exe" -runs=20000 -artifact_prefix="$work/" "$work" "${dirs[@]}" 2>&1); then
      echo "$out" | tail -n 60
      echo "fuzz $name failed; the input is kept as $(ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* 2>/dev/null | head -1)" >&2
      cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$top/tests/fuzz/" 2>/dev/null || true
      exit 1
    fi
    echo "$out" | grep -E '^Done' || true
  fi
  rm -rf "$work"
done
