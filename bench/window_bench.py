#!/usr/bin/env python3
"""The window front end's figures, each beside a baseline measured in the same run,
on a private Xvfb server (1280x1024x24, as the end-to-end tests use):

1. start: spawn to the first frame on the screen (window_start_probe watches the
   X server for the window's first non-black pixels), the course
   (daktilorama --window) against window_baseline, a bare SDL2 program that
   opens a window of the same size and shows one frame; rounds alternate;
2. idle at the main menu: CPU share of a core and voluntary context switches per
   second (all threads), against the baseline waiting in SDL_WaitEvent;
3. typed keys in text practice (English, practice file 1, written here): the
   program's CPU per typed key, less its own waiting cost over the same time
   (measured idle in the exercise), against the baseline's CPU per key for the
   same lines typed into it (each key changes one cell and shows it);
4. peak resident memory (VmHWM) with the window open and a tone played (a
   wrong key: the error tone, SDL's dummy audio driver unless --audio-driver),
   against the baseline's.

Also the cost of one such frame through SDL's renderer (software and OpenGL)
instead of the window surface, the way the course does not draw.

    python3 bench/window_bench.py --build build
"""

import argparse
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
import xwinlib  # noqa: E402

PRACTICE_LINE = "the quick brown fox jumps over a lazy dog"  # 41 characters
LANGUAGE_MENU_MARK = "\u05d9 \u05e0 \u05e9 \u05de   \u05d8 \u05d9 \u05e8 \u05e4 \u05ea"


def proc_cpu_s(pid):
    """CPU seconds of all the process's threads, from the scheduler's nanosecond
    counts (/proc/PID/task/*/schedstat; /proc/PID/stat counts in 10 ms ticks). A
    thread that has ended is no longer counted: the figures are taken over spans
    in which the course's threads stay."""
    total = 0
    for st in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(st) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def switches(pid):
    total = 0
    for st in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(st) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def status_kb(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def idle(pid, seconds):
    """(CPU % of a core, voluntary switches a second) over `seconds`."""
    c0, s0, t0 = proc_cpu_s(pid), switches(pid), time.monotonic()
    time.sleep(seconds)
    c1, s1, t1 = proc_cpu_s(pid), switches(pid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0), (s1 - s0) / (t1 - t0)


def env_for(server, audio):
    env = dict(os.environ)
    for var in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(var, None)
    env.update(server.env())
    env["SDL_AUDIODRIVER"] = audio
    return env


def starts(a, server, cwd):
    probe = os.path.join(a.build, "bench", "window_start_probe")
    base = os.path.join(a.build, "bench", "window_baseline")
    exe = os.path.join(a.build, "daktilorama")
    env = env_for(server, a.audio_driver)
    got = {"course": [], "baseline": []}
    for _ in range(a.starts):
        for name, argv in (("baseline", ["baseline", base]),
                           ("course", ["Daktilorama", exe, "--window"])):
            r = subprocess.run([probe] + argv, cwd=cwd, env=env, capture_output=True, text=True,
                               timeout=30)
            if r.returncode != 0:
                raise RuntimeError("%s: no first frame (%s)" % (name, r.stderr.strip()))
            ms, _cpu = map(float, r.stdout.split())
            got[name].append(ms)
    return {k: statistics.median(v) for k, v in got.items()}


def frame_cost(a, server, renderer=None):
    """CPU microseconds per one-cell frame of window_baseline."""
    argv = [os.path.join(a.build, "bench", "window_baseline"), "--frames", str(a.frames)]
    if renderer:
        argv += ["--renderer", renderer]
    p = subprocess.Popen(argv, env=env_for(server, a.audio_driver), stdout=subprocess.PIPE,
                         text=True)
    line = p.stdout.readline()
    hwm = status_kb(p.pid, "VmHWM")
    p.terminate()
    p.wait()
    return float(line), hwm


def baseline_run(a, server):
    """The baseline idle, then the same lines typed into it (each key changes one
    cell): (CPU %, switches / s, CPU us per key, VmHWM kB)."""
    p = subprocess.Popen([os.path.join(a.build, "bench", "window_baseline")],
                         env=env_for(server, a.audio_driver))
    try:
        env = dict(os.environ, **server.env())
        win = None
        for _ in range(100):
            out = subprocess.run(["xdotool", "search", "--pid", str(p.pid), "--name", "^baseline$"],
                                 env=env, capture_output=True, text=True).stdout.split()
            if out:
                win = out[0]
                break
            time.sleep(0.05)
        time.sleep(1.0)
        cpu, sw = idle(p.pid, a.idle)
        typed, spent = 0, 0.0
        for _ in range(a.lines):
            c0 = proc_cpu_s(p.pid)
            subprocess.run(["xdotool", "type", "--window", win, "--delay", str(a.key_delay_ms),
                            PRACTICE_LINE], env=env, check=True)
            time.sleep(0.3)
            spent += proc_cpu_s(p.pid) - c0
            typed += len(PRACTICE_LINE)
        hwm = status_kb(p.pid, "VmHWM")
    finally:
        p.terminate()
        p.wait()
    return cpu, sw, spent / typed * 1e6, hwm


def course_run(a, env):
    """Idle at the menu, the typed keys, the memory after a tone."""
    r = {}
    w = env.window(env={"SDL_AUDIODRIVER": a.audio_driver})
    pid = w.proc.pid
    w.wait_for("Daktilorama")
    time.sleep(1.0)
    r["idle_cpu"], r["idle_switches"] = idle(pid, a.idle)
    w.key("3")
    w.wait_for(LANGUAGE_MENU_MARK)
    w.key("6")
    time.sleep(0.5)
    w.key("1")
    w.wait_for(PRACTICE_LINE)
    time.sleep(2.5)
    r["drill_idle_cpu"], r["drill_idle_switches"] = idle(pid, a.idle / 2)
    typed, cpu, seconds = 0, 0.0, 0.0
    for _ in range(a.lines):
        c0, t0 = proc_cpu_s(pid), time.monotonic()
        w.xdotool("type", "--window", w.id, "--delay", str(a.key_delay_ms), PRACTICE_LINE)
        time.sleep(0.3)
        c1, t1 = proc_cpu_s(pid), time.monotonic()
        typed += len(PRACTICE_LINE)
        cpu += c1 - c0
        seconds += t1 - t0
        lines = w.lines()
        if not any("\u2593" * len(PRACTICE_LINE) in l for l in lines):
            raise RuntimeError("the line was not typed right:\n" + "\n".join(lines))
        w.key("Return")
        # The next line after the tone's device has been given back (2 s after the
        # last tone): a sounding device's audio thread is no part of a key's cost.
        time.sleep(2.5)
    waiting = r["drill_idle_cpu"] / 100.0 * seconds
    r["keys"] = typed
    r["key_cpu_us"] = max(cpu - waiting, 0.0) / typed * 1e6
    r["key_cpu_us_raw"] = cpu / typed * 1e6
    # A wrong key: the error tone opens the sound device.
    w.xdotool("type", "--window", w.id, "#")
    time.sleep(1.5)
    r["hwm_kb"] = status_kb(pid, "VmHWM")
    r["threads"] = len(os.listdir("/proc/%d/task" % pid))
    w.close()
    return r


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(TOP, "build"))
    p.add_argument("--starts", type=int, default=15)
    p.add_argument("--idle", type=float, default=10.0)
    p.add_argument("--lines", type=int, default=4)
    p.add_argument("--frames", type=int, default=2000)
    p.add_argument("--key-delay-ms", type=int, default=40)
    p.add_argument("--audio-driver", default="dummy")
    a = p.parse_args()
    a.build = os.path.abspath(a.build)

    server = xwinlib.XServer()
    work = tempfile.mkdtemp(prefix="dk-wbench-")
    try:
        data = os.path.join(a.build, "data")
        env = xwinlib.Env(os.path.join(a.build, "daktilorama"), data, server)
        cwd = env.temp_dir()
        with open(os.path.join(cwd, "fl1.eng"), "w") as f:
            f.write((PRACTICE_LINE + "\n") * 30)
        st = starts(a, server, cwd)
        b_cpu, b_sw, b_key, b_hwm = baseline_run(a, server)
        b_frame, _ = frame_cost(a, server)
        sw_frame, sw_hwm = frame_cost(a, server, "software")
        gl_frame, gl_hwm = frame_cost(a, server, "opengl")
        env.temp_dir = lambda with_data=True: cwd
        r = course_run(a, env)
        env.cleanup()
    finally:
        server.close()

    rows = [
        ("start to first frame, median ms", st["course"], st["baseline"], "< 150"),
        ("idle at the main menu: CPU % of a core", r["idle_cpu"], b_cpu, "< 0.1"),
        ("idle at the main menu: voluntary switches / s", r["idle_switches"], b_sw,
         "blink phases: 3.75 / s"),
        ("typed key: CPU us per key (less waiting)", r["key_cpu_us"], b_key, "< 300"),
        ("peak resident memory with a tone played, MB", r["hwm_kb"] / 1024, b_hwm / 1024, "< 40"),
    ]
    print("| | course | baseline | ratio | target |")
    print("|---|---:|---:|---:|---|")
    for name, v, b, target in rows:
        ratio = "%.2f" % (v / b) if b else "-"
        print("| %s | %.3f | %.3f | %s | %s |" % (name, v, b, ratio, target))
    print()
    print("typed keys: %d; CPU per key before subtracting the wait: %.1f us; idle in the "
          "exercise (counted key wait): %.3f %% of a core, %.1f switches / s; threads at the "
          "end: %d" % (r["keys"], r["key_cpu_us_raw"], r["drill_idle_cpu"],
                        r["drill_idle_switches"], r["threads"]))
    print("one-cell frame alone (window_baseline --frames), CPU us: window surface %.1f, SDL "
          "renderer software "
"%.1f (peak %.1f MB), opengl %.1f (peak %.1f MB)"
          % (b_frame, sw_frame, sw_hwm / 1024, gl_frame, gl_hwm / 1024))


if __name__ == "__main__":
    main()
