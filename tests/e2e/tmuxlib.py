"""Runs the built program in a detached tmux window for end-to-end tests.

Each session gets its own tmux server on a private socket (-L with a unique
name), a window of the asked size with no status line, a fresh temporary
current directory holding a copy of the data folder (BT.DAT and the practice
files), TERM and a UTF-8 locale.  remain-on-exit keeps the pane after the
program ends, so its last screen can still be read.

The exit status is not taken from tmux's #{pane_dead_status}: tmux 3.3a now and
then never reaps a pane's process (it stays a zombie, the pane dead without a
status).  Instead this file runs itself as a small launcher in the pane: it
starts the program as its child, writes the child's pid to a file, waits for it
and writes how it ended ("exit N" or "signal N") to another file.

A test file looks like this:

    import tmuxlib

    def test_menu_exit(env):
        with env.session() as s:
            s.wait_for("Daktilorama")
            s.send_keys("9")
            assert s.wait_exit() == (0, None)   # (exit code, None) or (None, signal)

    if __name__ == "__main__":
        tmuxlib.main(globals())

and is run as `python3 test_x.py --exe build/daktilorama --data build/data`
(CTest does this); `-k word` runs only the tests whose name holds the word.

A test waits for what it expects, with a timeout, never sleeps and then looks:
Session.wait_for and wait_until for the screen, wait_until here for anything
else, wait_input_taken for a key that must do nothing, record_output and
output for what the program writes (a refused key's flash with --visual-bell).
It sleeps only to pace keys or to count over a time window, and says so.
skip() passes over a test that cannot run here, and fails it in CI.
"""

import argparse
import fcntl
import os
import shlex
import shutil
import signal as _signal
import struct
import subprocess
import sys
import termios
import tempfile
import time
import traceback
import uuid

DEFAULT_TIMEOUT = 10.0
POLL_INTERVAL = 0.02


class TmuxError(AssertionError):
    pass


def wait_until(condition, timeout=DEFAULT_TIMEOUT, what="the condition", interval=POLL_INTERVAL):
    """Polls condition() until it gives a true value, and returns that value; after
    `timeout` seconds raises TmuxError naming `what` (a text, or a function that
    gives one, called then)."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TmuxError("timed out after %.1f s waiting for %s"
                            % (timeout, what() if callable(what) else what))
        time.sleep(interval)


def skip(reason):
    """A test that cannot run here says why and is passed over; in CI (CI=true) it
    fails instead, so that nothing goes untested there unnoticed."""
    if os.environ.get("CI") == "true":
        raise AssertionError("cannot run: %s" % reason)
    print("SKIP: %s" % reason, flush=True)


def _tmux_env():
    env = dict(os.environ)
    env["LANG"] = "C.UTF-8"
    env["LC_ALL"] = "C.UTF-8"
    env.pop("TMUX", None)  # also works when the tests run inside tmux
    return env


class Session:
    """One program run in its own tmux server."""

    def __init__(self, exe, *, cwd, width=80, height=25, term="tmux-256color",
                 env=None, args=(), job_control=False):
        self.exe = exe
        self.job_control = job_control
        self.cwd = cwd
        self.width = width
        self.height = height
        self.term = term
        self.extra_env = dict(env or {})
        self.args = list(args)
        self.socket = "dk-e2e-%d-%s" % (os.getpid(), uuid.uuid4().hex[:10])
        self.target = "dk"
        self._conf = None
        self._status_dir = None
        self._data_home = None
        self._output = None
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
        # Results are kept in a folder of the session's own, never in the home of
        # the user running the tests nor in the current directory.
        self._data_home = tempfile.mkdtemp(prefix="dk-xdg-")
        env = {"TERM": self.term, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "XDG_DATA_HOME": self._data_home}
        env.update(self.extra_env)
        # A variable given as None is taken out of the program's environment.
        assignments = " ".join(["-u %s" % k for k, v in env.items() if v is None] +
                               ["%s=%s" % (k, shlex.quote(v)) for k, v in env.items()
                                if v is not None])
        self._status_dir = tempfile.mkdtemp(prefix="dk-status-")
        launcher = [sys.executable, os.path.abspath(__file__),
                    "--launch-job" if self.job_control else "--launch", self._status_dir, "--"]
        command = "cd %s && exec env %s %s" % (
            shlex.quote(self.cwd), assignments,
            " ".join(shlex.quote(a) for a in launcher + [self.exe] + self.args))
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
        if self._status_dir:
            shutil.rmtree(self._status_dir, ignore_errors=True)
            self._status_dir = None
        if self._data_home:
            shutil.rmtree(self._data_home, ignore_errors=True)
            self._data_home = None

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

    def lines(self, history=False):
        """The visible screen as a list of lines (trailing blanks removed by tmux);
        with history, the lines scrolled off the top first (after the program ends,
        tmux's "Pane is dead" line scrolls the screen up by one)."""
        extra = ["-S", "-"] if history else []
        out = self.tmux("capture-pane", "-p", *extra, "-t", self.target)
        lines = out.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        return lines

    def screen(self):
        return "\n".join(self.lines())

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, what="condition", history=False):
        """Polls the screen until predicate(lines) is true; returns the lines."""
        deadline = time.monotonic() + timeout
        while True:
            lines = self.lines(history)
            if predicate(lines):
                return lines
            if time.monotonic() > deadline:
                raise TmuxError("timed out after %.1f s waiting for %s; screen:\n%s"
                                % (timeout, what, "\n".join(lines)))
            time.sleep(POLL_INTERVAL)

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT, history=False):
        """Waits until `text` appears somewhere on the screen (or in its history)."""
        return self.wait_until(lambda ls: any(text in l for l in ls), timeout,
                               "%r on the screen" % text, history)

    def wait_gone(self, text, timeout=DEFAULT_TIMEOUT):
        return self.wait_until(lambda ls: not any(text in l for l in ls), timeout,
                               "%r to leave the screen" % text)

    def record_output(self):
        """Records from now on everything the program writes to its terminal, as
        output() gives it. pipe-pane has attached the pipe when it returns: what
        the pane writes after that is all recorded."""
        self._output = os.path.join(self._status_dir, "output")
        self.tmux("pipe-pane", "-O", "-t", self.target, "cat >> %s" % shlex.quote(self._output))

    def output(self):
        """The bytes recorded since record_output() (none yet before the pipe's
        command has made its file)."""
        try:
            with open(self._output, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait_input_taken(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the program has read every key sent to its terminal (the
        input queue of the terminal, in raw mode, is empty): a key it takes and
        drops shows nothing, but has been dealt with once read. The tmux command
        that names the pane's terminal also makes sure tmux has written the keys
        sent before it. Returns at once when the program has ended (its terminal
        may be gone)."""
        tty = self.tmux("display-message", "-p", "-t", self.target, "#{pane_tty}").strip()
        try:
            fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
        except OSError:
            if self.dead():
                return
            raise

        def unread():
            return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
        try:
            if termios.tcgetattr(fd)[3] & termios.ICANON:
                # There the count holds only whole lines.
                raise TmuxError("the terminal is in canonical mode: its unread keys are not counted")
            wait_until(lambda: self.dead() or unread() == 0, timeout,
                       lambda: "the program to read its input (%d bytes unread)" % unread())
        finally:
            os.close(fd)

    def size(self):
        w, h = self.tmux("display-message", "-p", "-t", self.target,
                         "#{window_width} #{window_height}").split()
        return int(w), int(h)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", self.target, "-x", str(width), "-y", str(height))

    # -- the process -----------------------------------------------------

    def _read(self, name):
        try:
            with open(os.path.join(self._status_dir, name)) as f:
                return f.read().strip()
        except OSError:
            return None

    def pid(self, timeout=DEFAULT_TIMEOUT):
        """The program's process id (not the launcher's)."""
        deadline = time.monotonic() + timeout
        while True:
            p = self._read("pid")
            if p:
                return int(p)
            if time.monotonic() > deadline:
                raise TmuxError("the program did not start; screen:\n%s" % self.screen())
            time.sleep(POLL_INTERVAL)

    def dead(self):
        return self._read("status") is not None

    def pane_flags(self):
        """What tmux's screen of the pane is in: (alternate screen on, autowrap on)."""
        a, w = self.tmux("display-message", "-p", "-t", self.target,
                         "#{alternate_on} #{wrap_flag}").split()
        return a == "1", w == "1"

    def tty_modes(self):
        """The pane's terminal modes now: (iflag, oflag, cflag, lflag)."""
        tty = self.tmux("display-message", "-p", "-t", self.target, "#{pane_tty}").strip()
        fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
        try:
            return tuple(termios.tcgetattr(fd)[:4])
        finally:
            os.close(fd)

    def modes_around(self):
        """The terminal modes before the program started and after it ended, as the
        launcher saw them (each (iflag, oflag, cflag, lflag)); after is None while
        the program runs."""
        before, after = self._read("modes-before"), self._read("modes-after")
        parse = lambda t: tuple(int(x) for x in t.split()) if t else None
        return parse(before), parse(after)

    def kill(self, sig=_signal.SIGTERM):
        os.kill(self.pid(), sig)

    def _end(self):
        """How the program ended, as wait_exit gives it; None while it runs."""
        st = self._read("status")
        if not st:
            return None
        kind, num = st.split()
        return (int(num), None) if kind == "exit" else (None, int(num))

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end; returns (exit code, None) or (None, signal number)."""
        deadline = time.monotonic() + timeout
        while True:
            end = self._end()
            if end:
                return end
            if time.monotonic() > deadline:
                raise TmuxError("program still running after %.1f s; screen:\n%s"
                                % (timeout, self.screen()))
            time.sleep(POLL_INTERVAL)

    def hang_up(self, timeout=5.0):
        """Closes the terminal under the program: the tmux server goes, which hangs
        up the program's terminal. Waits up to `timeout` for the program's process
        to go and for the launcher (which ignores the hang-up) to record its end;
        returns that end as wait_exit does."""
        pid = self.pid()
        self.tmux("kill-server")
        self._started = False
        deadline = time.monotonic() + timeout
        while True:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            if time.monotonic() > deadline:
                raise AssertionError("the program is still running after its terminal went away")
            time.sleep(POLL_INTERVAL)
        while True:
            end = self._end()
            if end:
                return end
            if time.monotonic() > deadline:
                raise AssertionError("the program ended but its end was not recorded")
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
    run_tests(namespace, a.k, lambda: Env(a.exe, a.data), lambda env: env.cleanup())


def run_tests(namespace, only, make, finish):
    """Runs every test_* function of `namespace` whose name holds `only`, each with a
    fresh fixture from make() that finish() ends, printing PASS or FAIL with the time;
    exits 1 when one failed or none ran."""
    tests = [(n, f) for n, f in namespace.items()
             if n.startswith("test_") and callable(f) and only in n]
    failed = []
    for name, fn in tests:
        fixture = make()
        t0 = time.monotonic()
        try:
            fn(fixture)
            print("PASS %s (%.2f s)" % (name, time.monotonic() - t0), flush=True)
        except Exception:
            failed.append(name)
            print("FAIL %s (%.2f s)" % (name, time.monotonic() - t0), flush=True)
            traceback.print_exc()
        finally:
            finish(fixture)
    print("%d passed, %d failed" % (len(tests) - len(failed), len(failed)))
    sys.exit(1 if failed or not tests else 0)


def _write_atomically(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.rename(tmp, path)


def _modes():
    """The terminal modes of standard input as text (iflag oflag cflag lflag)."""
    try:
        return " ".join(str(m) for m in termios.tcgetattr(0)[:4])
    except termios.error:
        return ""


def _launch(status_dir, argv, job_control=False):
    """The launcher in the pane: runs the program and records its pid and its end.
    With job control the program runs in a process group of its own in the
    terminal's foreground, as a shell runs a job: only then can it be stopped
    (the pane's own group is orphaned, and the kernel does not stop those)."""
    before = _modes()  # read before the program can change them
    pid = os.fork()
    if pid == 0:
        try:
            if job_control:
                os.setpgid(0, 0)
                while os.tcgetpgrp(0) != os.getpid():
                    time.sleep(0.001)
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    if job_control:
        try:
            os.setpgid(pid, pid)
        except OSError:
            pass
        _signal.signal(_signal.SIGTTOU, _signal.SIG_IGN)
        os.tcsetpgrp(0, pid)
    # Only the launcher ignores these (an ignored signal would stay ignored across
    # the program's exec): the program's own end is what is recorded.
    for sig in (_signal.SIGINT, _signal.SIGTERM, _signal.SIGHUP, _signal.SIGQUIT):
        _signal.signal(sig, _signal.SIG_IGN)
    _write_atomically(os.path.join(status_dir, "modes-before"), before)
    _write_atomically(os.path.join(status_dir, "pid"), str(pid))
    while True:
        try:
            _, st = os.waitpid(pid, 0)
            break
        except InterruptedError:
            continue
    if os.WIFEXITED(st):
        text = "exit %d" % os.WEXITSTATUS(st)
    else:
        text = "signal %d" % os.WTERMSIG(st)
    _write_atomically(os.path.join(status_dir, "modes-after"), _modes())
    _write_atomically(os.path.join(status_dir, "status"), text)
    os._exit(0)


if __name__ == "__main__" and len(sys.argv) > 3 and sys.argv[1] in ("--launch", "--launch-job") \
        and sys.argv[3] == "--":
    _launch(sys.argv[2], sys.argv[4:], job_control=sys.argv[1] == "--launch-job")
