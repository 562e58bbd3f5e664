#!/usr/bin/env python3
"""Benchmark of the course against two typing tutors of Debian, gtypist and
typespeed, each run in an 80x25 pseudo-terminal (TERM=xterm-256color) and driven
through a comparable task:

  - keystrokes: a few hundred keys typed right in a typing exercise (the course:
    text practice with a practice file written here, the sequence read off the
    screen; gtypist: a drill of a lesson script written here; typespeed: the words
    of its game read off the screen). Per key: CPU time of the program, bytes sent
    to the terminal, and the time from writing the key to the last byte of the
    screen update (median and 99th percentile);
  - idle: CPU share of a core and wake-ups per second over --idle seconds at a
    menu and inside the exercise, waiting for a key;
  - start-up: time from the spawn to the first complete screen (the last byte of
    the first drawing that holds the screen's marks), the CPU by that moment, peak
    resident memory;
  - screen change: bytes and time of a page change (the course: a text page to
    the next and back; gtypist: tutorial page to tutorial page; typespeed: its main
    menu to its rules menu and back).

CPU is the program's own, all threads, from /proc/<pid>/task/*/schedstat; a
wake-up is a voluntary context switch of one of its threads (it slept and woke). The CPU
and bytes of a key are counted from just before the key is written until
--quiet seconds after its update, less the program's idle cost in the same
exercise (measured while it waits there) over that window: typespeed's words fly
while it waits, gtypist's cursor flashes. A floor program that reads each key
and writes an update of the course's size is typed to beside them. Prints one table: absolute figures, the
ratios course/peer, and the targets. Not a test: nothing passes or fails.

  python3 bench/peer_bench.py --exe build/daktilorama --data build/data

Installs gtypist and typespeed with apt-get when they are missing (as root).
"""

import argparse
import fcntl
import json
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vt  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
GTYPIST = "/usr/bin/gtypist"
TYPESPEED = "/usr/games/typespeed"

PGDN, PGUP = b"\x1b[6~", b"\x1b[5~"
UP_APP, DOWN_APP = b"\x1bOA", b"\x1bOB"  # arrows in the keypad mode curses sets

# Practice lines of 41 characters for the course (English, typed from the left).
PRACTICE = [
    "the quick brown fox jumps over a lazy dog",
    "pack my box with five dozen liquor jugs a",
    "how vexingly quick daft zebras jump at it",
    "sphinx of black quartz judge my vow today",
    "the five boxing wizards jump very quickly",
    "jackdaws love my big sphinx of quartz now",
    "a wizard quickly jinxed the gnomes before",
    "we promptly judged antique ivory buckles ",
]
PAGE_TEXT = [
    "Touch typing means typing without looking at the keys: the fingers",
    "rest on the home row and each one reaches the keys of its own zone.",
    "Start slowly and evenly; speed comes by itself once the movements",
    "are sure. Keep the wrists level and the shoulders relaxed, and look",
    "at the text, not at the keyboard. Practise a little every day.",
]


# ------------------------------------------------------------------ machinery

class Session:
    """One run of a program on a fresh pseudo-terminal of 80x25, with a screen
    model that follows its output."""

    def __init__(self, argv, cwd, env):
        # posix_spawn (a vfork) rather than fork: copying this Python process would
        # take longer than a small program needs to start. The child makes a new
        # session, and opening the terminal makes it its controlling terminal.
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        name = os.ttyname(slave)
        os.close(slave)
        here = os.getcwd()
        os.chdir(cwd)
        try:
            self.t_spawn = time.perf_counter()
            pid = os.posix_spawn(argv[0], argv, env, setsid=True, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, name, os.O_RDWR, 0),
                (os.POSIX_SPAWN_DUP2, 0, 1),
                (os.POSIX_SPAWN_DUP2, 0, 2),
            ])
        finally:
            os.chdir(here)
        self.pid, self.fd = pid, master
        self.out = bytearray()
        self.chunks = []  # (time, offset after the chunk)
        self.screen = vt.Screen()
        self.fed = 0
        self.status = None
        self.last_byte = None

    def read(self, timeout):
        if self.fd is None:
            return b""
        r, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if not r:
            return b""
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            os.close(self.fd)
            self.fd = None
            return b""
        self.last_byte = time.perf_counter()
        self.out += data
        self.chunks.append((self.last_byte, len(self.out)))
        # Answer the terminal queries a curses program may send.
        if b"\x1b[6n" in data:
            self.send(b"\x1b[1;1R")
        if b"\x1b[c" in data or b"\x1b[0c" in data:
            self.send(b"\x1b[?62;c")
        return data

    def read_for(self, seconds):
        end = time.perf_counter() + seconds
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                return
            self.read(left)
            if self.fd is None:
                time.sleep(max(0.0, end - time.perf_counter()))
                return

    def burst(self, quiet, timeout):
        """Reads until output came and then none for `quiet` seconds: (bytes, time
        of the last byte), or (0, None) when nothing came within timeout."""
        start = time.perf_counter()
        n, last = 0, None
        while True:
            now = time.perf_counter()
            if now - start > timeout:
                return n, last
            data = self.read(quiet if last is not None else timeout - (now - start))
            if data:
                n += len(data)
                last = self.last_byte
            elif last is not None or self.fd is None:
                return n, last

    def lines(self):
        self.screen.feed(self.out[self.fed:])
        self.fed = len(self.out)
        return self.screen

    def wait_screen(self, pred, timeout, what):
        end = time.perf_counter() + timeout
        while time.perf_counter() < end:
            if pred(self.lines()):
                return self.screen
            self.read(min(0.05, max(0.0, end - time.perf_counter())))
            if self.fd is None and not pred(self.lines()):
                break
        raise RuntimeError("%s: never on the screen; the screen:\n%s" % (what, "\n".join(self.lines().lines())))

    def wait_text(self, text, timeout=5.0):
        return self.wait_screen(lambda sc: any(text in l for l in sc.lines()), timeout, repr(text))

    def send(self, data):
        if self.fd is not None:
            os.write(self.fd, data)

    def key(self, data, quiet=0.05, timeout=2.0):
        """A key that is not measured: sent, its update read."""
        self.send(data)
        self.burst(quiet, timeout)

    def wait_exit(self, timeout):
        end = time.perf_counter() + timeout
        while time.perf_counter() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
                return os.waitstatus_to_exitcode(status)
            self.read(0.02)
        return None

    def close(self):
        if self.status is None:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.kill(self.pid, sig)
                except ProcessLookupError:
                    break
                if self.wait_exit(1.0) is not None:
                    break
            if self.status is None:
                try:
                    os.waitpid(self.pid, 0)
                except ChildProcessError:
                    pass
                self.status = -1
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def threads(pid):
    """{tid: (run ns, wake-ups)}: the run time from schedstat, the wake-ups as the
    voluntary context switches (each time the thread slept and woke again; being
    preempted is not one)."""
    out = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return out
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                ns = int(f.read().split()[0])
            wakes = 0
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        wakes = int(line.split()[1])
            out[tid] = (ns, wakes)
        except (OSError, ValueError, IndexError):
            pass
    return out


def status(pid, field):
    """A field of /proc/<pid>/status in kB (VmHWM, VmRSS), or None."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return None


def libraries(pid):
    """The shared libraries mapped into the process."""
    libs = set()
    try:
        with open("/proc/%d/maps" % pid) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 6 and ".so" in os.path.basename(parts[5]):
                    libs.add(parts[5])
    except OSError:
        pass
    return libs


class Probe:
    def __init__(self, s):
        self.t = time.perf_counter()
        self.th = threads(s.pid)
        self.bytes = len(s.out)

    def since(self, earlier):
        """CPU seconds, runs, bytes and seconds from `earlier` to this probe (threads
        that ended in between are not counted)."""
        cpu = runs = 0
        for tid, (ns, n) in self.th.items():
            ns0, n0 = earlier.th.get(tid, (0, 0))
            cpu += ns - ns0
            runs += n - n0
        return {"seconds": self.t - earlier.t, "cpu_s": cpu / 1e9, "runs": runs, "bytes": self.bytes - earlier.bytes,
                "threads": len(self.th)}


def drain(s):
    """Reads what the program has written so far, without waiting."""
    while s.read(0):
        pass


def pump(sessions, seconds):
    """Reads every session's output for `seconds` (they all keep running)."""
    end = time.perf_counter() + seconds
    while True:
        left = end - time.perf_counter()
        fds = {x.fd: x for x in sessions if x.fd is not None}
        if left <= 0 or not fds:
            return
        r, _, _ = select.select(list(fds), [], [], left)
        for fd in r:
            fds[fd].read(0)


def idle_all(sessions, seconds):
    """CPU, wake-ups and bytes of every session over the same `seconds`."""
    for x in sessions:
        drain(x)
    p0 = [Probe(x) for x in sessions]
    pump(sessions, seconds)
    out = []
    for x, p in zip(sessions, p0):
        drain(x)
        d = Probe(x).since(p)
        d["cpu_pct"] = 100.0 * d["cpu_s"] / d["seconds"]
        d["wakeups_per_s"] = d["runs"] / d["seconds"]
        d["bytes_per_s"] = d["bytes"] / d["seconds"]
        out.append(d)
    return out


class KeyLog:
    """Per-key figures of a typing run. A key's window runs from just before it is
    written until its update has been followed by `quiet` seconds of silence; the
    program's CPU and bytes in the gaps between its windows (while the other
    programs are typed to) give the cost of its waiting at that time, which is
    taken off each window."""

    def __init__(self):
        self.keys = []
        self.gap = {"cpu_s": 0.0, "bytes": 0, "seconds": 0.0}
        self.last = None

    def measure(self, s, data, quiet):
        drain(s)  # what it wrote while it waited belongs to the gap
        p1 = Probe(s)
        if self.last is not None:
            g = p1.since(self.last)
            for k in self.gap:
                self.gap[k] += g[k]
        s.send(data)
        n, last = s.burst(quiet, 2.0)
        self.last = Probe(s)
        d = self.last.since(p1)
        self.keys.append({"cpu_s": d["cpu_s"], "bytes": d["bytes"], "seconds": d["seconds"],
                          "latency_s": None if last is None else last - p1.t})
        return last is not None

    def summary(self, idle=None):
        """The figures; a key's CPU and bytes less the program's idle cost over its
        window: the rates of `idle` (its idle figures in the same exercise) when
        given, else those of the gaps between its keys."""
        k = self.keys
        if not k:
            return {}
        lat = sorted(x["latency_s"] * 1000 for x in k if x["latency_s"] is not None)
        if idle:
            cpu_rate, byte_rate = idle["cpu_s"] / idle["seconds"], idle["bytes"] / idle["seconds"]
        else:
            t = self.gap["seconds"]
            cpu_rate = self.gap["cpu_s"] / t if t > 0 else 0.0
            byte_rate = self.gap["bytes"] / t if t > 0 else 0.0
        net_cpu = [x["cpu_s"] - cpu_rate * x["seconds"] for x in k]
        net_bytes = [x["bytes"] - byte_rate * x["seconds"] for x in k]
        return {
            "keys": len(k),
            "unanswered": sum(1 for x in k if x["latency_s"] is None),
            "cpu_us": 1e6 * statistics.mean(net_cpu),
            "cpu_us_median": 1e6 * statistics.median(net_cpu),
            "cpu_us_gross": 1e6 * statistics.mean(x["cpu_s"] for x in k),
            "waiting_cpu_pct": 100.0 * cpu_rate,
            "bytes": statistics.mean(net_bytes),
            "bytes_median": statistics.median(x["bytes"] for x in k),
            "latency_ms_median": statistics.median(lat) if lat else None,
            "latency_ms_p99": lat[min(len(lat) - 1, int(0.99 * (len(lat) - 1) + 0.5))] if lat else None,
        }


def change(s, key, quiet):
    """One screen change: bytes and time from the key to its last byte."""
    drain(s)
    n0 = len(s.out)
    t0 = time.perf_counter()
    s.send(key)
    n, last = s.burst(quiet, 3.0)
    return None if last is None else {"bytes": len(s.out) - n0, "ms": (last - t0) * 1000}


def summarize_changes(got):
    got = [g for g in got if g]
    if not got:
        return {}
    return {"changes": len(got), "bytes": statistics.mean(g["bytes"] for g in got),
            "ms_median": statistics.median(g["ms"] for g in got)}


def first_screen(s, markers, timeout):
    """(seconds, CPU ms) from the spawn to the first complete screen: the last byte
    of the output that brought the last of the markers, with the chunks right
    behind it (one drawing split by the pseudo-terminal, less than 1 ms apart), and
    the program's CPU at that moment. What comes later, such as a blink phase of a
    prompt, is not part of it."""
    s.wait_screen(lambda sc: all(any(m in l for l in sc.lines()) for m in markers), timeout, markers)
    cpu = sum(ns for ns, _ in threads(s.pid).values()) / 1e6
    last = s.last_byte
    while s.read(0.001):
        last = s.last_byte
    return last - s.t_spawn, cpu


def environment(extra=None):
    env = dict(os.environ)
    for k in ("TMUX", "TMUX_PANE", "LINES", "COLUMNS"):
        env.pop(k, None)
    env["TERM"] = "xterm-256color"
    env["LC_ALL"] = "C.UTF-8"
    env.update(extra or {})
    return env


# ------------------------------------------------------------------ the course

class Course:
    name = "daktilorama"
    MARKERS = ["Daktilorama", "\u255d"]

    def __init__(self, a, work, name=None, exe=None, env=None):
        self.a = a
        if name:
            self.name = name
        self.cwd = os.path.join(work, self.name)
        os.makedirs(self.cwd)
        shutil.copy(os.path.join(a.data, "BT.DAT"), self.cwd)
        with open(os.path.join(self.cwd, "fl1.eng"), "wb") as f:
            for k in range(30):
                f.write(PRACTICE[k % len(PRACTICE)].encode("ascii") + b"\r\n")
        extra = {"SDL_AUDIODRIVER": a.audio_driver} if a.audio_driver else {}
        extra.update(env or {})
        self.env = environment(extra)
        # Its results are kept in a database of the run's own, made by the first
        # exercise typed (the learner's own is not touched).
        self.argv = [os.path.abspath(exe or a.exe), "--progress-db", os.path.join(self.cwd, "progress.sqlite")]

    def spawn(self):
        return Session(self.argv, self.cwd, self.env)

    def quit(self, s):
        s.send(b"9")
        return s.wait_exit(3)

    def start_time(self, s):
        return first_screen(s, self.MARKERS, self.a.timeout)

    # The phases of the run (see Run below). Text page to text page: the second
    # and third page of the introduction, back and forth.
    def to_changes(self, s):
        s.key(b"1")
        s.key(PGDN)
        s.wait_text("תונורקע .2")

    def change_keys(self, n):
        return [PGDN, PGUP] * (n // 2) + [PGDN] * (n % 2)

    def from_changes(self, s):
        s.key(b"x")
        s.wait_text("Daktilorama")

    # Text practice, English, practice file 1.
    def to_exercise(self, s):
        s.key(b"3")
        s.key(b"6")
        s.key(b"1")
        s.wait_text("\u25b2")

    def typing(self, s):
        """The keys to measure, the sequence read off the screen and checked; the
        prompt between exercises is answered unmeasured."""
        box = 0
        while True:
            row = 7 + 4 * (box % 4) + 1
            s.wait_screen(lambda sc: sc.text(4, row + 1, 1) == "\u25b2", 3.0, "the pointer of box %d" % box)
            line = s.lines().text(4, row, 41)
            want = PRACTICE[box % len(PRACTICE)]
            if line != want.ljust(41)[:41]:
                raise RuntimeError("box %d shows %r, not %r" % (box, line, want))
            for ch in want:
                yield ch.encode()
            sc = s.lines()
            if sc.text(4, row, len(want)) != "\u2593" * len(want):
                raise RuntimeError("not every character was marked done: %r" % sc.line(row))
            box += 1
            s.key(b"\r")  # the next exercise

    def after(self, s, r):
        """The tone: a wrong key opens the sound device; then idle at a menu again."""
        a = self.a
        if "ENTER" in s.lines().line(23):  # the typing ended with an exercise: the next one
            s.key(b"\r")
            s.wait_screen(lambda sc: "ENTER" not in sc.line(23), 3.0, "the next exercise")
        s.key(b"#")
        s.read_for(1.5)
        r["hwm_kb_sound"] = status(s.pid, "VmHWM")
        r["libraries_sound"] = len(libraries(s.pid))
        s.key(b"\x1b")
        s.key(b"x")
        s.wait_text("Daktilorama")
        s.read_for(a.after_tone)
        r["idle_menu_after_tone"] = idle_all([s], a.idle)[0]


# ------------------------------------------------------------------ gtypist

class Gtypist:
    name = "gtypist"
    MARKERS = ["Benchmark menu", "ESCAPE to go back"]
    DRILL = PRACTICE[:4]

    def __init__(self, a, work):
        self.a = a
        self.cwd = os.path.join(work, "gtypist")
        os.makedirs(self.cwd)
        script = ["*:MENU", "B:Benchmark", 'M: "Benchmark menu"', ' :DRILL "Typing drill"', ' :PAGES "Text pages"',
                  "*:DRILL", "B:Benchmark drill", "D:" + self.DRILL[0]]
        script += [" :" + l for l in self.DRILL[1:]]
        script += ["G:MENU", "*:PAGES", "B:Benchmark pages"]
        for p in range(a.changes + 1):
            lines = [PAGE_TEXT[(p + k) % len(PAGE_TEXT)] for k in range(15)]
            script += ["T:" + lines[0]] + [" :" + l for l in lines[1:]]
        script += ["G:MENU", ""]
        self.script = os.path.join(self.cwd, "bench.typ")
        with open(self.script, "w") as f:
            f.write("\n".join(script))
        self.env = environment({"HOME": self.cwd})
        self.argv = [GTYPIST, "-S", self.script]

    def spawn(self):
        return Session(self.argv, self.cwd, self.env)

    def quit(self, s):
        s.send(b"\x1b")
        return s.wait_exit(2)

    def start_time(self, s):
        return first_screen(s, self.MARKERS, self.a.timeout)

    # The tutorial pages: the first, then page to page; the last goes back to the menu.
    def to_changes(self, s):
        s.key(DOWN_APP)
        s.key(b"\r")
        s.wait_text("Press RETURN or SPACE to continue")

    def change_keys(self, n):
        return [b"\r"] * n

    def from_changes(self, s):
        s.key(b"\r")
        s.wait_text("Benchmark menu")

    def to_exercise(self, s):
        s.key(UP_APP)
        s.key(b"\r")
        s.wait_text(self.DRILL[0])

    def typing(self, s):
        """The drill's lines, each with its Enter; at its end the drill is repeated."""
        while True:
            for line in self.DRILL:
                for ch in line:
                    yield ch.encode()
                yield b"\r"
            s.wait_text("Press R to repeat")
            s.key(b"R")
            s.wait_screen(lambda sc: "Press R to repeat" not in " ".join(sc.lines()), 3.0, "the drill again")

    def after(self, s, r):
        pass


# ------------------------------------------------------------------ typespeed

class Typespeed:
    name = "typespeed"
    MARKERS = ["Typespeed v", "Misses:"]

    def __init__(self, a, work):
        self.a = a
        self.cwd = os.path.join(work, "typespeed")
        os.makedirs(self.cwd)
        self.env = environment({"HOME": self.cwd})
        self.argv = [TYPESPEED]

    def spawn(self):
        return Session(self.argv, self.cwd, self.env)

    def quit(self, s):
        s.send(b"7")
        return s.wait_exit(2)

    def start_time(self, s):
        """Spawn to the complete menu, less the one second typespeed sleeps on
        purpose after its banner (sleep(1); the timer's slack, some 0.05 ms, stays in)."""
        t, cpu = first_screen(s, self.MARKERS, self.a.timeout)
        return t - 1.0, cpu

    def words(self, sc):
        """(column, word) of the words flying on rows 1..22."""
        found = []
        for row in range(1, 23):
            text = sc.line(row)
            w = text.strip()
            if w and " " not in w:
                found.append((text.index(w) + len(w), w))
        return found

    # Its main menu to its rules menu and back.
    def to_changes(self, s):
        pass

    def change_keys(self, n):
        return [b"6", b"9"] * (n // 2) + [b"6"] * (n % 2)

    def from_changes(self, s):
        if "Current Rule Set" in " ".join(s.lines().lines()):
            s.key(b"9")
        s.wait_text("1. Test Your Speed")

    def to_exercise(self, s):
        # Rules: 99 misses allowed, a steady speed, so the game outlasts the run.
        for k in (b"6", b"2", b"99\r", b"7", b"3\r", b"3\r", b"9"):
            s.key(k)
        s.wait_text("1. Test Your Speed")
        s.key(b"1")
        s.wait_text("Choose a word list")
        for _ in range(3):
            s.key(DOWN_APP)
        s.key(b"\r")
        s.wait_screen(lambda sc: self.words(sc), 10.0, "a word")

    def typing(self, s):
        """The word nearest the right edge, read off the screen, and Enter."""
        while True:
            found = self.words(s.lines())
            if not found:
                s.read_for(0.1)
                continue
            for ch in max(found)[1]:
                yield ch.encode()
            yield b"\r"

    def after(self, s, r):
        pass


# ------------------------------------------------------------------ the run

def run_all(progs, a, floor=None):
    """The programs side by side, each phase for all of them over the same time,
    so that what else the machine does falls on all alike: start, idle at a menu,
    screen changes, idle in the exercise, then the typed keys in turn, one key to
    each program (and to the floor program, when given) at a time."""
    results = {p.name: {} for p in progs}
    sessions = {}
    touch_floors = [floor.touching(n) for n in a.touch_floors] if floor else []
    typed = list(progs) + ([floor] if floor else []) + touch_floors
    try:
        for p in progs:
            sessions[p.name] = p.spawn()
            p.start_time(sessions[p.name])
        live = list(sessions.values())
        if floor:
            sessions[floor.name] = floor.spawn(mode="--ppoll")
            floor.start_time(sessions[floor.name])
            results[floor.name] = {"idle_exercise": {"cpu_s": 0.0, "bytes": 0, "seconds": 1.0}}
            for t in touch_floors:
                sessions[t.name] = t.spawn()
                t.start_time(sessions[t.name])
                results[t.name] = {"idle_exercise": {"cpu_s": 0.0, "bytes": 0, "seconds": 1.0}}
        # The floor of a blinking menu idles beside the programs.
        blinker = None
        if floor:
            blinker = floor.spawn(mode="--blink")
            floor.start_time(blinker)
        pump(live + ([blinker] if blinker else []), 0.5)
        for p in progs:
            results[p.name]["libraries_start"] = len(libraries(sessions[p.name].pid))
        print("  idle at a menu ...", file=sys.stderr, flush=True)
        got = idle_all(live + ([blinker] if blinker else []), a.idle)
        for p, d in zip(progs, got):
            results[p.name]["idle_menu"] = d
        if blinker:
            results[floor.name]["idle_menu"] = got[-1]
            blinker.close()
        print("  screen changes ...", file=sys.stderr, flush=True)
        got = {p.name: [] for p in progs}
        for p in progs:
            p.to_changes(sessions[p.name])
        keys = {p.name: p.change_keys(a.changes) for p in progs}
        for i in range(a.changes):
            for p in progs:
                got[p.name].append(change(sessions[p.name], keys[p.name][i], a.quiet))
        for p in progs:
            p.from_changes(sessions[p.name])
            results[p.name]["change"] = summarize_changes(got[p.name])
            p.to_exercise(sessions[p.name])
        print("  idle in the exercise ...", file=sys.stderr, flush=True)
        for p, d in zip(progs, idle_all(live, a.idle)):
            results[p.name]["idle_exercise"] = d
        print("  typing ...", file=sys.stderr, flush=True)
        logs = {p.name: KeyLog() for p in typed}
        gens = {p.name: p.typing(sessions[p.name]) for p in typed}
        while any(len(logs[p.name].keys) < a.keys for p in typed):
            for p in typed:
                if len(logs[p.name].keys) < a.keys:
                    logs[p.name].measure(sessions[p.name], next(gens[p.name]), a.quiet)
        for p in typed:
            s, r = sessions[p.name], results[p.name]
            r["keys"] = logs[p.name].summary(r["idle_exercise"])
            r["hwm_kb_before_tone"] = status(s.pid, "VmHWM")
        for p in progs:
            p.after(sessions[p.name], results[p.name])
    except RuntimeError as e:
        for r in results.values():
            r.setdefault("error", str(e))
    finally:
        for s in sessions.values():
            s.close()
    return results



def exercise_memory(course, no_store):
    """The course's peak resident memory after one exercise of text practice
    typed in a fresh run; `no_store`: run with --no-progress (no result kept)."""
    argv = course.argv
    if no_store:
        course.argv = argv[:1] + ["--no-progress"]
    s = course.spawn()
    try:
        first_screen(s, course.MARKERS, course.a.timeout)
        course.to_exercise(s)
        keys = course.typing(s)
        for _ in range(len(PRACTICE[0])):
            s.key(next(keys))
        s.wait_text("ENTER")
        s.read_for(0.3)
        return status(s.pid, "VmHWM")
    finally:
        course.argv = argv
        s.close()


def ensure_peers():
    missing = [p for p in (GTYPIST, TYPESPEED) if not os.access(p, os.X_OK)]
    if not missing:
        return True
    if os.geteuid() != 0:
        print("gtypist or typespeed is missing; install them: apt-get install gtypist typespeed", file=sys.stderr)
        return False
    cmd = ["apt-get", "install", "-y", "gtypist", "typespeed"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    if subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL).returncode != 0:
        subprocess.run(["apt-get", "update"], env=env, stdout=subprocess.DEVNULL)
        subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL)
    return all(os.access(p, os.X_OK) for p in (GTYPIST, TYPESPEED))


def measure_starts(progs, runs):
    """Starts of every program in turn, `runs` rounds (so that load on the machine
    falls on all alike): {name: (ms to the first full screen, CPU ms by then, peak
    memory kB, failures)}."""
    out = {p.name: ([], [], [], 0) for p in progs}
    for _ in range(runs):
        for p in progs:
            times, cpu, hwm, failures = out[p.name]
            s = p.spawn()
            try:
                t, c = p.start_time(s)
                times.append(t * 1000)
                cpu.append(c)
                hwm.append(status(s.pid, "VmHWM"))
                p.quit(s)
            except RuntimeError:
                out[p.name] = (times, cpu, hwm, failures + 1)
            finally:
                s.close()
    return out


class Floor:
    """A program that writes the course's first-screen marks, then answers every
    key with an update of the course's size (a cursor move, a mark and the pointer)."""
    name = "floor"

    def __init__(self, a, exe):
        self.a = a
        self.argv = [exe]
        self.env = environment()

    def spawn(self, mode=None):
        """mode: --ppoll, waiting for keys as the course does; --blink, also blinking."""
        return Session(self.argv + ([mode] if mode else []), "/", self.env)

    def touching(self, pages):
        """The key floor that also reads a byte of `pages` cold pages at every key."""
        t = Floor(self.a, self.argv[0])
        t.name = "floor touching %d pages" % pages
        t.pages = pages
        t.argv = self.argv + ["--touch", str(pages)]
        return t

    def quit(self, s):
        s.send(b"9")
        return s.wait_exit(2)

    def start_time(self, s):
        return first_screen(s, Course.MARKERS, self.a.timeout)

    def typing(self, s):
        """The course's practice characters, answered with an update of the course's size."""
        while True:
            for line in PRACTICE:
                for ch in line:
                    yield ch.encode()


def fmt(v, digits):
    if v is None:
        return "n/a"
    text = "%.*f" % (digits, v)
    return text[1:] if text.startswith("-") and float(text) == 0 else text


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", required=True, help="the built course program")
    ap.add_argument("--data", required=True, help="the build's data folder (with BT.DAT)")
    ap.add_argument("--keys", type=int, default=300, help="typed keys per program (default 300)")
    ap.add_argument("--idle", type=float, default=10.0, help="seconds of each idle measurement (default 10)")
    ap.add_argument("--starts", type=int, default=20, help="starts to time per program (default 20)")
    ap.add_argument("--changes", type=int, default=20, help="screen changes per program (default 20)")
    ap.add_argument("--quiet", type=float, default=0.01,
                    help="seconds without output that end an update (default 0.01)")
    ap.add_argument("--after-tone", type=float, default=3.0,
                    help="seconds at the menu after the course's tone before its idle is measured again (default 3)")
    ap.add_argument("--timeout", type=float, default=5.0, help="seconds to wait for a first screen (default 5)")
    ap.add_argument("--audio-driver", default="dummy",
                    help="SDL_AUDIODRIVER for the course (default dummy: a device that opens without a sound card;"
                         " '' for the machine's own)")
    ap.add_argument("--only", help="comma-separated programs to run (daktilorama,gtypist,typespeed)")
    ap.add_argument("--touch-floors", type=lambda v: [int(x) for x in v.split(",") if x], default=[],
                    help="also type to key floors that touch this many cold pages a key (e.g. 10,25,50)")
    ap.add_argument("--floor", help="the start-up floor program (default: bench/bench_floor beside --exe)")
    ap.add_argument("--also", action="append", default=[], metavar="NAME=EXE[:VAR=VALUE...]",
                    help="also run another build of the course beside the others, under NAME, with these"
                         " variables set (e.g. a variant against the current build; repeatable)")
    ap.add_argument("--json", help="also write the raw figures to this file")
    a = ap.parse_args()

    if not os.path.isfile(os.path.join(a.data, "BT.DAT")):
        sys.exit("no BT.DAT in %s" % a.data)
    peers_ok = ensure_peers()
    with tempfile.TemporaryDirectory(prefix="dk_peers_") as work:
        progs = [Course(a, work)]
        for spec in a.also:
            name, _, rest = spec.partition("=")
            exe, *env = rest.split(":")
            progs.append(Course(a, work, name, exe or a.exe, dict(e.split("=", 1) for e in env)))
        if peers_ok:
            progs += [Gtypist(a, work), Typespeed(a, work)]
        if a.only:
            only = a.only.split(",")
            progs = [p for p in progs if p.name in only or (isinstance(p, Course) and p.name != "daktilorama")]
        floor_exe = a.floor or os.path.join(os.path.dirname(os.path.abspath(a.exe)), "bench", "bench_floor")
        floor = [Floor(a, floor_exe)] if os.access(floor_exe, os.X_OK) else []
        print("measuring %s side by side ..." % ", ".join(p.name for p in progs), file=sys.stderr, flush=True)
        results = run_all(progs, a, floor[0] if floor else None)
        course = next((p for p in progs if p.name == "daktilorama"), None)
        if course is not None:
            print("  memory without the results store ...", file=sys.stderr, flush=True)
            results["daktilorama"]["hwm_kb_exercise"] = exercise_memory(course, False)
            results["daktilorama"]["hwm_kb_exercise_no_store"] = exercise_memory(course, True)
        print("timing starts ...", file=sys.stderr, flush=True)
        starts = measure_starts(progs + floor, a.starts)
        for name, (times, cpu, hwm, failures) in starts.items():
            r = results.setdefault(name, {})
            r["starts_ms"], r["starts_cpu_ms"], r["starts_hwm_kb"], r["start_failures"] = times, cpu, hwm, failures
    report(a, results)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(results, f, indent=1)


def report(a, results):
    names = [n for n in results if not n.startswith("floor")]
    peers = [n for n in names if n != "daktilorama"]

    def get(name, *path):
        v = results.get(name)
        for k in path:
            if not isinstance(v, dict) or k not in v:
                return None
            v = v[k]
        return v

    def med(v):
        v = [x for x in (v or []) if x is not None]
        return statistics.median(v) if v else None

    rows = [
        ("key: CPU us per typed key", lambda n: get(n, "keys", "cpu_us"), 1, "<=45, < peers"),
        ("key: CPU us of the median key", lambda n: get(n, "keys", "cpu_us_median"), 1, ""),
        ("key: bytes per typed key", lambda n: get(n, "keys", "bytes"), 1, "<=30, < peers"),
        ("key: key to screen, median ms", lambda n: get(n, "keys", "latency_ms_median"), 3, ""),
        ("key: key to screen, 99th percentile ms", lambda n: get(n, "keys", "latency_ms_p99"), 3, ""),
        ("idle at a menu: CPU % of a core", lambda n: get(n, "idle_menu", "cpu_pct"), 4, "<=0.03"),
        ("idle at a menu: wake-ups per s", lambda n: get(n, "idle_menu", "wakeups_per_s"), 1, "3.75: one per blink phase"),
        ("idle at a menu: bytes per s", lambda n: get(n, "idle_menu", "bytes_per_s"), 1, ""),
        ("idle in the exercise: CPU % of a core", lambda n: get(n, "idle_exercise", "cpu_pct"), 4, "<=0.02"),
        ("idle in the exercise: wake-ups per s", lambda n: get(n, "idle_exercise", "wakeups_per_s"), 1, "<=1"),
        ("start to first full screen, median ms", lambda n: med(get(n, "starts_ms")), 2, "<=5, < peers"),
        ("start: CPU by the first full screen, median ms", lambda n: med(get(n, "starts_cpu_ms")), 2, "<1.5, < peers"),
        ("peak resident memory, MB (at the start)", lambda n: (med(get(n, "starts_hwm_kb")) or 0) / 1024 or None, 2,
         "<=4"),
        ("peak resident memory, MB (before a tone)", lambda n: (get(n, "hwm_kb_before_tone") or 0) / 1024 or None, 2,
         "<=4"),
        ("screen change: bytes", lambda n: get(n, "change", "bytes"), 0, ""),
        ("screen change: key to screen, median ms", lambda n: get(n, "change", "ms_median"), 3, ""),
    ]
    print()
    print("80x25 pty, TERM=xterm-256color; %d keys, %g s idle, %d starts, %d screen changes per program"
          % (a.keys, a.idle, a.starts, a.changes))
    head = "%-42s" % "" + "".join("%13s" % n for n in names) + "".join("%11s" % ("/" + p) for p in peers)
    print(head + "  target")
    for label, f, digits, target in rows:
        vals = [f(n) for n in names]
        line = "%-42s" % label + "".join("%13s" % fmt(v, digits) for v in vals)
        ours = vals[0] if names and names[0] == "daktilorama" else None
        for p in peers:
            v = f(p)
            line += "%11s" % ("-" if ours is None or not v or v <= 0 else "%.2f" % (ours / v))
        print(line + "  " + target)
    if "daktilorama" in results:
        r = results["daktilorama"]
        print()
        print("daktilorama only:")
        print("  peak resident memory with the sound device open (SDL_AUDIODRIVER=%s): %s MB (target <=12)"
              % (a.audio_driver or "default", fmt((r.get("hwm_kb_sound") or 0) / 1024 or None, 2)))
        print("  shared libraries mapped: %s at the start, %s with sound open"
              % (r.get("libraries_start"), r.get("libraries_sound")))
        print("  peak resident memory after one exercise in a fresh run: %s MB with its result kept,"
              " %s MB with --no-progress" % (fmt((r.get("hwm_kb_exercise") or 0) / 1024 or None, 2),
                                             fmt((r.get("hwm_kb_exercise_no_store") or 0) / 1024 or None, 2)))
        d = r.get("idle_menu_after_tone")
        if d:
            print("  idle at a menu %g s after a tone: %s%% of a core, %s wake-ups per s"
                  % (a.after_tone, fmt(d["cpu_pct"], 4), fmt(d["wakeups_per_s"], 1)))
    fl = results.get("floor")
    if fl and fl.get("starts_ms"):
        print()
        print("start-up floor (a program that only writes the first screen's marks): median %s ms, CPU %s ms;"
              " the starts above include it" % (fmt(med(fl["starts_ms"]), 2), fmt(med(fl["starts_cpu_ms"]), 2)))
    if fl and fl.get("idle_menu"):
        d = fl["idle_menu"]
        ours = get("daktilorama", "idle_menu", "cpu_pct")
        print("blinking-menu floor (the same program waking at every blink phase to write the phase's bytes):"
              " %s%% of a core, %s wake-ups per s%s" % (
                  fmt(d["cpu_pct"], 4), fmt(d["wakeups_per_s"], 1),
                  "; the course's menu %.2f times it" % (ours / d["cpu_pct"]) if ours and d["cpu_pct"] > 0 else ""))
    if fl and fl.get("keys"):
        k = fl["keys"]
        print("typed-key floor (the same program waiting for each key as the course does and writing %s bytes for it): %s us CPU per key"
              " (the median key %s), key to screen %s ms median"
              % (fmt(k.get("bytes"), 0), fmt(k.get("cpu_us"), 1), fmt(k.get("cpu_us_median"), 1),
                 fmt(k.get("latency_ms_median"), 3)))
    for n in sorted((n for n in results if n.startswith("floor touching")), key=lambda n: int(n.split()[2])):
        k = results[n].get("keys") or {}
        print("%s a key besides: %s us CPU per key (the median key %s)"
              % (n, fmt(k.get("cpu_us"), 1), fmt(k.get("cpu_us_median"), 1)))
    print()
    for n in names:
        r = results[n]
        if "error" in r:
            print("%s: %s" % (n, r["error"]))
        k = r.get("keys") or {}
        st = [x for x in r.get("starts_ms", []) if x is not None]
        print("%s: %s keys (%s unanswered), gross %s us CPU per key (waiting between its keys: %s%% of a core),"
              " median %s bytes per key; starts %s..%s ms%s; libraries at the start %s"
              % (n, k.get("keys"), k.get("unanswered"), fmt(k.get("cpu_us_gross"), 1),
                 fmt(k.get("waiting_cpu_pct"), 3), fmt(k.get("bytes_median"), 0),
                 fmt(min(st) if st else None, 2), fmt(max(st) if st else None, 2),
                 ", %d failed" % r["start_failures"] if r.get("start_failures") else "", r.get("libraries_start")))
    if "typespeed" in results:
        print("typespeed: its start-up is less the 1 s it sleeps on purpose after its banner; its words keep flying"
              " while it waits, so its idle in the exercise is its animation")


if __name__ == "__main__":
    main()
