#!/usr/bin/env python3
"""What recording the judged keys costs: record_bench (the drills as the program
has them) and record_bench_unrecorded (the same drills built to record no key)
run in turns, and their figures are printed side by side with the ratios.

    python3 bench/record_bench.py --build build [--rounds N] [--exercises N]

Each round runs both programs once (in alternating order), each in a fresh
temporary folder of the build tree's disk; the figures are the medians over the
rounds of each program's own figures (see bench/record_bench.cpp).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile


def run(exe, exercises, folder):
    out = subprocess.run([exe, "--exercises", str(exercises)], cwd=folder, check=True,
                         capture_output=True, text=True).stdout.split()
    return {out[i]: float(out[i + 1]) for i in range(0, len(out) - 1, 2)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--exercises", type=int, default=1500)
    a = ap.parse_args()
    exes = {name: os.path.abspath(os.path.join(a.build, "bench", name))
            for name in ("record_bench", "record_bench_unrecorded")}
    runs = {name: [] for name in exes}
    with tempfile.TemporaryDirectory(dir=a.build) as folder:
        for r in range(a.rounds):
            order = list(exes) if r % 2 == 0 else list(reversed(list(exes)))
            for name in order:
                runs[name].append(run(exes[name], a.exercises, folder))

    def med(name, key):
        return statistics.median(x[key] for x in runs[name])

    rec, base = "record_bench", "record_bench_unrecorded"
    rows = [
        ("CPU per judged key, mean ns", "key_cpu_ns_mean", "within 3%"),
        ("CPU per judged key, median ns", "key_cpu_ns_median", "within 3%"),
        ("exercise end to prompt (write, row), median us", "end_wall_us_median", "< 2000 us"),
        ("exercise end to prompt, p99 us", "end_wall_us_p99", ""),
        ("first exercise end of a run (opens the file), us", "first_end_wall_us", ""),
        ("peak resident memory, kB", "maxrss_kb", "not grown"),
    ]
    keys = int(med(rec, "keys"))
    ends = int(med(rec, "ends"))
    print(f"{a.rounds} rounds, each program: {keys} judged keys, {ends} exercise ends a run "
          f"(medians over the rounds)\n")
    print(f"  {'':52} {'recorded':>10} {'unrecorded':>11} {'ratio':>7}  target")
    for label, key, target in rows:
        x, y = med(rec, key), med(base, key)
        print(f"  {label:52} {x:10.1f} {y:11.1f} {x / y if y else 0:7.3f}  {target}")
    spread = [x["key_cpu_ns_mean"] for x in runs[base]]
    print(f"\n  the baseline's own spread over the rounds (mean ns per key): "
          f"{min(spread):.1f} to {max(spread):.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
