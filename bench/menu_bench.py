#!/usr/bin/env python3
"""Benchmark of the terminal front end at the main menu, against a baseline.

Runs the course and the baseline program (bench/baseline.cpp) in turn in an 80x25
pseudo-terminal (TERM=xterm-256color, current directory a temporary folder holding
BT.DAT) and measures for each:
  - start: wall time from spawn (posix_spawn) until the menu's text has arrived;
  - idle: CPU share of one core and bytes written per second while nothing is typed
    (the blinking prompt keeps toggling);
  - a refused key (a letter at the main menu: tone, no redraw): CPU and bytes per key;
  - a redrawing key (1 at the main menu draws the first lesson page, x at its
    prompt leaves and redraws the main menu): CPU and bytes per key, and the wall
    time from the key to the last byte of the screen update.
CPU is the program's own (all its threads) from /proc: schedstat run time in
nanoseconds, with utime+stime of /proc/<pid>/stat as a cross-check. Per-key figures
are net of the idle cost over the same time (measured just before), so a key that
costs less than the idle noise can come out slightly negative. Prints one
table with the ratio course/baseline; not a test, nothing passes or fails.

  python3 bench/menu_bench.py --exe build/daktilorama --data build/data
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_bench  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")


class Target:
    def __init__(self, name, argv, markers, env_extra=None):
        self.name = name
        self.argv = argv
        self.markers = [m.encode() for m in markers]
        self.env_extra = env_extra or {}


class Session(peer_bench.Session):
    """One run of a program on a fresh pseudo-terminal of 80x25 (the peer
    benchmark's session), with the readers this benchmark uses."""

    def read_until_markers(self, markers, timeout):
        """Time (perf_counter) when all markers had arrived, or None."""
        end = time.perf_counter() + timeout
        while time.perf_counter() < end:
            if all(m in self.out for m in markers):
                return self.last_byte
            self.read(end - time.perf_counter())
            if self.fd is None:
                break
        return self.last_byte if all(m in self.out for m in markers) else None

    def read_burst(self, quiet, timeout):
        """Reads until some output came and then none for `quiet` seconds. Returns
        (bytes, time of the last byte) or (bytes, None) when nothing came."""
        return self.burst(quiet, timeout)

    def cpu_ns(self):
        """Run time of all the program's threads in ns (schedstat), or None."""
        th = peer_bench.threads(self.pid)
        return sum(ns for ns, _ in th.values()) if th else None

    def cpu_ticks(self):
        """utime+stime of the process in clock ticks, or None."""
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            return None


class Probe:
    """CPU and bytes of a session between two points in time."""

    def __init__(self, s):
        self.s = s
        self.t = time.perf_counter()
        self.ns = s.cpu_ns()
        self.ticks = s.cpu_ticks()
        self.bytes = len(s.out)

    def since(self, earlier):
        d = {"seconds": self.t - earlier.t, "bytes": self.bytes - earlier.bytes}
        d["cpu_ns"] = None if self.ns is None or earlier.ns is None else self.ns - earlier.ns
        d["cpu_ticks"] = None if self.ticks is None or earlier.ticks is None else self.ticks - earlier.ticks
        d["cpu_s"] = d["cpu_ns"] / 1e9 if d["cpu_ns"] is not None else (
            d["cpu_ticks"] / CLK_TCK if d["cpu_ticks"] is not None else None)
        return d


def environment(extra):
    env = dict(os.environ)
    env.pop("TMUX", None)
    env.pop("TMUX_PANE", None)
    env["TERM"] = "xterm-256color"
    env["LC_ALL"] = "C.UTF-8"
    env["COLUMNS"] = "80"
    env["LINES"] = "25"
    env.update(extra)
    return env


def measure_starts(t, cwd, runs, timeout):
    times = []
    failures = 0
    for _ in range(runs):
        s = Session(t.argv, cwd, environment(t.env_extra))
        try:
            at = s.read_until_markers(t.markers, timeout)
            if at is None:
                failures += 1
            else:
                times.append((at - s.t_spawn) * 1000)
            s.read_burst(0.05, 0.5)
            s.send(b"9")
            s.wait_exit(3)
        finally:
            s.close()
    return times, failures


def measure_session(t, cwd, a):
    """Idle, refused keys and redrawing keys in one run of the program."""
    r = {"name": t.name}
    s = Session(t.argv, cwd, environment(t.env_extra))
    try:
        if s.read_until_markers(t.markers, a.timeout) is None:
            r["error"] = "the menu's text never arrived"
            return r
        s.read_for(0.5)  # let the start settle

        p0 = Probe(s)
        s.read_for(a.idle)
        idle = Probe(s).since(p0)
        r["idle"] = idle
        idle_cpu_rate = idle["cpu_s"] / idle["seconds"] if idle["cpu_s"] is not None else 0.0
        idle_byte_rate = idle["bytes"] / idle["seconds"]

        p0 = Probe(s)
        for _ in range(a.keys):
            s.send(b"z")
            s.read_for(a.refused_gap)
        refused = Probe(s).since(p0)
        refused["keys"] = a.keys
        refused["net_cpu_s_per_key"] = (refused["cpu_s"] - idle_cpu_rate * refused["seconds"]) / a.keys
        refused["net_bytes_per_key"] = (refused["bytes"] - idle_byte_rate * refused["seconds"]) / a.keys
        r["refused"] = refused

        s.read_for(0.3)
        keys = [b"1", b"x"] * ((a.keys + 1) // 2)
        latencies = []
        small = 0
        p0 = Probe(s)
        for k in keys:
            sent = time.perf_counter()
            s.send(k)
            n, last = s.read_burst(a.quiet, 3.0)
            if last is None:
                small += 1
                continue
            if n < 500:
                small += 1
            latencies.append((last - sent) * 1000)
        redraw = Probe(s).since(p0)
        redraw["keys"] = len(keys)
        redraw["small_updates"] = small
        redraw["latency_ms"] = latencies
        redraw["net_cpu_s_per_key"] = (redraw["cpu_s"] - idle_cpu_rate * redraw["seconds"]) / len(keys)
        redraw["net_bytes_per_key"] = (redraw["bytes"] - idle_byte_rate * redraw["seconds"]) / len(keys)
        r["redraw"] = redraw

        s.read_for(0.2)
        s.send(b"9")
        r["exit_code"] = s.wait_exit(3)
    finally:
        s.close()
    return r


def fmt(v, digits):
    if v is None:
        return "n/a"
    text = f"{v:.{digits}f}"
    return text[1:] if text.startswith("-") and float(text) == 0 else text


def ratio(a, b):
    if a is None or b is None or b <= 0:
        return "-"
    return f"{a / b:.2f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", required=True, help="the built course program")
    ap.add_argument("--data", required=True, help="the build's data folder (with BT.DAT)")
    ap.add_argument("--baseline", help="the baseline program (default: bench/bench_baseline beside --exe)")
    ap.add_argument("--keys", type=int, default=200, help="keys per key measurement (default 200)")
    ap.add_argument("--idle", type=float, default=10.0, help="idle seconds (default 10)")
    ap.add_argument("--starts", type=int, default=20, help="program starts to time (default 20)")
    ap.add_argument("--refused-gap", type=float, default=0.15,
                    help="seconds between refused keys; the course's refusal tone lasts 0.1 (default 0.15)")
    ap.add_argument("--quiet", type=float, default=0.03,
                    help="seconds without output that end a screen update (default 0.03)")
    ap.add_argument("--timeout", type=float, default=5.0, help="seconds to wait for the menu (default 5)")
    ap.add_argument("--audio-driver", help="SDL_AUDIODRIVER for the course (e.g. dummy); default: inherited")
    ap.add_argument("--json", help="also write the raw figures to this file")
    a = ap.parse_args()

    exe = os.path.abspath(a.exe)
    baseline = os.path.abspath(a.baseline or os.path.join(os.path.dirname(exe), "bench", "bench_baseline"))
    for p in (exe, baseline):
        if not os.access(p, os.X_OK):
            sys.exit(f"not an executable: {p}")
    btdat = os.path.join(a.data, "BT.DAT")
    if not os.path.isfile(btdat):
        sys.exit(f"no BT.DAT in {a.data}")

    course_env = {}
    if a.audio_driver:
        course_env["SDL_AUDIODRIVER"] = a.audio_driver
    targets = [
        Target("daktilorama", [exe], ["Daktilorama", "\u255d"], course_env),
        Target("baseline", [baseline], ["Velmorathics baseline", "BASELINE-END"]),
    ]

    results = {}
    with tempfile.TemporaryDirectory(prefix="dk_bench_") as cwd:
        shutil.copy(btdat, os.path.join(cwd, "BT.DAT"))
        for t in targets:
            print(f"measuring {t.name} ...", file=sys.stderr, flush=True)
            r = measure_session(t, cwd, a)
            r["starts_ms"], r["start_failures"] = measure_starts(t, cwd, a.starts, a.timeout)
            results[t.name] = r

    def get(name, *path):
        v = results[name]
        for k in path:
            if not isinstance(v, dict) or k not in v:
                return None
            v = v[k]
        return v

    def row(label, key, digits):
        c, b = key(results["daktilorama"]), key(results["baseline"])
        print(f"{label:<44}{fmt(c, digits):>13}{fmt(b, digits):>13}{ratio(c, b):>9}")

    def med(v):
        return statistics.median(v) if v else None

    def pct(r, phase):
        d = r.get(phase)
        return None if not d or d["cpu_s"] is None else 100.0 * d["cpu_s"] / d["seconds"]

    def per_s(r, phase):
        d = r.get(phase)
        return None if not d else d["bytes"] / d["seconds"]

    def us(r, phase):
        d = r.get(phase)
        return None if not d else d["net_cpu_s_per_key"] * 1e6

    def bpk(r, phase):
        d = r.get(phase)
        return None if not d else d["net_bytes_per_key"]

    print()
    print(f"80x25 pty, TERM=xterm-256color; {a.keys} keys a measurement, {a.idle:g} s idle, {a.starts} starts")
    print(f"{'':<44}{'daktilorama':>13}{'baseline':>13}{'ratio':>9}")
    row("start to drawn menu, median ms (target <50)", lambda r: med(r["starts_ms"]), 1)
    row("idle at menu, CPU % of a core (target <1)", lambda r: pct(r, "idle"), 3)
    row("idle at menu, bytes/s", lambda r: per_s(r, "idle"), 1)
    row("refused key, CPU us/key", lambda r: us(r, "refused"), 1)
    row("refused key, bytes/key", lambda r: bpk(r, "refused"), 1)
    row("redrawing key, CPU us/key", lambda r: us(r, "redraw"), 1)
    row("redrawing key, bytes/key", lambda r: bpk(r, "redraw"), 1)
    row("redrawing key, key to last byte, median ms", lambda r: med(get(r["name"], "redraw", "latency_ms")), 2)

    print()
    for name, r in results.items():
        if "error" in r:
            print(f"{name}: {r['error']}")
            continue
        st = r["starts_ms"]
        line = f"{name}: starts "
        line += f"min {min(st):.1f} max {max(st):.1f} ms" if st else "none"
        if r["start_failures"]:
            line += f", {r['start_failures']} without the menu"
        print(line)
        for phase in ("idle", "refused", "redraw"):
            d = r[phase]
            ticks = d["cpu_ticks"]
            print(f"  {phase}: {d['seconds']:.2f} s, CPU {fmt(d['cpu_s'], 4)} s (stat: "
                  f"{'n/a' if ticks is None else f'{ticks / CLK_TCK:.2f}'} s), {d['bytes']} bytes"
                  + (f", gross {1e6 * d['cpu_s'] / d['keys']:.1f} us/key" if "keys" in d and d["cpu_s"] else "")
                  + (f", {d['small_updates']} updates under 500 bytes" if phase == "redraw" else ""))
        print(f"  exit code after 9: {r.get('exit_code')}")

    if a.json:
        with open(a.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
