"""Runs the built program in a detached tmux window for end-to-end tests.

Each session gets its own tmux server on a private socket (-L with a unique
name), a window of the asked size with no status line, a fresh temporary
current directory holding a copy of the data folder (BT.DAT and the practice
files), TERM and a UTF-8 locale.  remain-on-exit keeps the pane after the
program ends, so its last screen and its exit status can still be read.

A test file looks like this:

    import tmuxlib

    def test_menu_exit(env):
        with env.session() as s:
            s.wait_for("Daktilorama")
            s.send_keys("9")
            assert s.wait_exit() == (0, None)

    if __name__ == "__main__":
        tmuxlib.main(globals())

and is run as `python3 test_x.py --exe build/daktilorama --data build/data`
(CTest does this); `-k word` runs only the tests whose name holds the word.
"""

import argparse
import os
import shlex
import shutil
import signal as _signal
import subprocess
import sys
import tempfile
import time
import traceback
import uuid

DEFAULT_TIMEOUT = 10.0
POLL_INTERVAL = 0.02


class TmuxError(AssertionError):
    pass


def _tmux_env():
    env = dict(os.environ)
    env["LANG"] = "C.UTF-8"
    env["LC_ALL"] = "C.UTF-8"
    env.pop("TMUX", None)  # also works when the tests run inside tmux
    return env


class Session:
    """One program run in its own tmux server."""

    def __init__(self, exe, *, cwd, width=80, height=25, term="tmux-256color",
                 env=None, args=()):
        self.exe = exe
        self.cwd = cwd
        self.width = width
        self.height = height
        self.term = term
        self.extra_env = dict(env or {})
        self.args = list(args)
        self.socket = "dk-e2e-%d-%s" % (os.getpid(), uuid.uuid4().hex[:10])
        self.target = "dk"
        self._conf = None
        self._started = False

    # -- tmux plumbing ---------------------------------------------------

    def tmux(self, *args, check=True):
        """Runs one tmux command against this session's server; returns stdout."""
        cmd = ["tmux", "-u", "-L", self.socket]
        if self._conf:
            cmd += ["-f", self._conf]
        cmd += list(args)
        r = subprocess.run(cmd, capture_output=True, env=_tmux_env(), timeout=30)
        if check and r.returncode != 0:
            raise TmuxError("tmux %s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        return r.stdout.decode("utf-8", errors="replace")

    def start(self):
        fd, self._conf = tempfile.mkstemp(prefix="dk-tmux-", suffix=".conf")
        with os.fdopen(fd, "w") as f:
            # No status line: the pane is the whole window. remain-on-exit keeps
            # the dead pane for capture and its exit status.
            f.write("set -g status off\n"
                    "set -g remain-on-exit on\n"
                    "set -g default-terminal %s\n"
                    "set -g history-limit 2000\n"
                    "set -g escape-time 0\n" % shlex.quote(self.term))
        env = {"TERM": self.term, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        env.update(self.extra_env)
        assignments = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in env.items())
        command = "cd %s && exec env %s %s" % (
            shlex.quote(self.cwd), assignments,
            " ".join(shlex.quote(a) for a in [self.exe] + self.args))
        self.tmux("new-session", "-d", "-s", self.target, "-x", str(self.width),
                  "-y", str(self.height), command)
        self._started = True
        return self

    def close(self):
        if self._started:
            self.tmux("kill-server", check=False)
            self._started = False
        if self._conf:
            try:
                os.unlink(self._conf)
            except OSError:
                pass
            self._conf = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # -- keys ------------------------------------------------------------

    def send_keys(self, *keys):
        """tmux key names: "9", "Escape", "Enter", "NPage" (PgDn), "PPage", "F1"..."""
        self.tmux("send-keys", "-t", self.target, *keys)

    def send_text(self, text):
        """Text typed literally (UTF-8, so Hebrew letters too)."""
        self.tmux("send-keys", "-t", self.target, "-l", text)

    def send_bytes(self, data):
        """Raw bytes as the terminal would send them (escape sequences, bad UTF-8)."""
        hexes = ["%02x" % b for b in data]
        self.tmux("send-keys", "-t", self.target, "-H", *hexes)

    # -- screen ----------------------------------------------------------

    def lines(self):
        """The visible screen as a list of lines (trailing blanks removed by tmux)."""
        out = self.tmux("capture-pane", "-p", "-t", self.target)
        lines = out.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        return lines

    def screen(self):
        return "\n".join(self.lines())

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, what="condition"):
        """Polls the screen until predicate(lines) is true; returns the lines."""
        deadline = time.monotonic() + timeout
        while True:
            lines = self.lines()
            if predicate(lines):
                return lines
            if time.monotonic() > deadline:
                raise TmuxError("timed out after %.1f s waiting for %s; screen:\n%s"
                                % (timeout, what, "\n".join(lines)))
            time.sleep(POLL_INTERVAL)

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until `text` appears somewhere on the screen."""
        return self.wait_until(lambda ls: any(text in l for l in ls), timeout,
                               "%r on the screen" % text)

    def wait_gone(self, text, timeout=DEFAULT_TIMEOUT):
        return self.wait_until(lambda ls: not any(text in l for l in ls), timeout,
                               "%r to leave the screen" % text)

    def size(self):
        w, h = self.tmux("display-message", "-p", "-t", self.target,
                         "#{window_width} #{window_height}").split()
        return int(w), int(h)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", self.target, "-x", str(width), "-y", str(height))

    # -- the process -----------------------------------------------------

    def pid(self):
        return int(self.tmux("display-message", "-p", "-t", self.target, "#{pane_pid}").strip())

    def dead(self):
        return self.tmux("display-message", "-p", "-t", self.target, "#{pane_dead}").strip() == "1"

    def kill(self, sig=_signal.SIGTERM):
        os.kill(self.pid(), sig)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end; returns (exit status, signal name or None)."""
        deadline = time.monotonic() + timeout
        while True:
            out = self.tmux("display-message", "-p", "-t", self.target,
                            "#{pane_dead}|#{pane_dead_status}|#{pane_dead_signal}").strip()
            dead, status, sig = (out.split("|") + ["", ""])[:3]
            if dead == "1":
                return (int(status) if status else None, sig or None)
            if time.monotonic() > deadline:
                raise TmuxError("program still running after %.1f s; screen:\n%s"
                                % (timeout, self.screen()))
            time.sleep(POLL_INTERVAL)


class Env:
    """What a test gets: the program, the data folder, and fresh sessions."""

    def __init__(self, exe, data):
        self.exe = os.path.abspath(exe)
        self.data = os.path.abspath(data) if data else None
        self._dirs = []
        self._sessions = []

    def temp_dir(self, with_data=True):
        """A fresh directory, holding a copy of the data folder's files unless told not to."""
        d = tempfile.mkdtemp(prefix="dk-e2e-")
        self._dirs.append(d)
        if with_data and self.data:
            for name in os.listdir(self.data):
                src = os.path.join(self.data, name)
                if os.path.isfile(src):
                    shutil.copy(src, d)
        return d

    def session(self, *, cwd=None, with_data=True, exe=None, start=True, **kw):
        """A started session in a fresh current directory (or `cwd`)."""
        s = Session(exe or self.exe, cwd=cwd or self.temp_dir(with_data), **kw)
        self._sessions.append(s)
        return s.start() if start else s

    def cleanup(self):
        for s in self._sessions:
            s.close()
        for d in self._dirs:
            shutil.rmtree(d, ignore_errors=True)
        self._sessions.clear()
        self._dirs.clear()


def read_golden(path):
    """A golden screen file as its 25 lines, trailing blanks removed (as capture-pane gives)."""
    with open(path, encoding="utf-8") as f:
        return [l.rstrip("\n").rstrip(" ") for l in f]


def text_lines(lines):
    """The (row, text) pairs of the lines that carry text."""
    return [(i + 1, l.rstrip(" ")) for i, l in enumerate(lines) if l.strip()]


def main(namespace):
    """Runs every test_* function of a test module with an Env; exit code 1 on failure."""
    p = argparse.ArgumentParser()
    p.add_argument("--exe", required=True)
    p.add_argument("--data", default=None)
    p.add_argument("-k", default="")
    a = p.parse_args()
    if shutil.which("tmux") is None:
        print("tmux is not installed", file=sys.stderr)
        sys.exit(1)
    tests = [(n, f) for n, f in namespace.items()
             if n.startswith("test_") and callable(f) and a.k in n]
    failed = []
    for name, fn in tests:
        env = Env(a.exe, a.data)
        t0 = time.monotonic()
        try:
            fn(env)
            print("PASS %s (%.2f s)" % (name, time.monotonic() - t0), flush=True)
        except Exception:
            failed.append(name)
            print("FAIL %s (%.2f s)" % (name, time.monotonic() - t0), flush=True)
            traceback.print_exc()
        finally:
            env.cleanup()
    print("%d passed, %d failed" % (len(tests) - len(failed), len(failed)))
    sys.exit(1 if failed or not tests else 0)
