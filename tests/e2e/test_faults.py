"""Faults, run against the built program in tmux from one table of cases: a
broken lesson file, practice files that cannot be used, the terminal closed
under the program, SIGTERM, and Ctrl-C in each state a learner can be in.

Each case runs a copy of the program in a fresh folder holding a copy of the
course data (so nothing is found beside the build), under a shell that records
the terminal's modes before and after and the program's status as the shell
sees it, with tmux's pipe-pane recording everything the program writes. Checked
for every case: the status, the message, the terminal given back (modes,
alternate screen left, colours reset, cursor shown, bidi mode as it was, or no
screen ever taken), and nothing written to the folder. The endings at the main
menu are tests/e2e/test_terminal.py's.
"""

import hashlib
import os
import re
import signal
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import course_states as cs  # noqa: E402
import tmuxlib  # noqa: E402

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
TERM = "tmux-256color"

WRAPPER = (
    'while [ ! -e "$1/go" ]; do sleep 0.02; done; '
    'marks=$1; shift; stty -g > "$marks/before"; "$@"; echo "$?" > "$marks/status.tmp"; '
    'mv "$marks/status.tmp" "$marks/status"; stty -g > "$marks/after"; echo ENDED')


def cap(name):
    return subprocess.run(["tput", "-T", TERM, name], capture_output=True).stdout


def snapshot(directory):
    """Every entry of the folder: name, kind, mode and, for files, size and digest."""
    out = {}
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        st = os.lstat(path)
        entry = (stat.S_IFMT(st.st_mode), stat.S_IMODE(st.st_mode))
        if stat.S_ISREG(st.st_mode):
            with open(path, "rb") as f:
                entry += (st.st_size, hashlib.sha256(f.read()).hexdigest())
        out[name] = entry
    return out


def program_pid(shell, timeout=5.0):
    """The program's process id: the shell's child that runs it."""
    def find():
        try:
            with open("/proc/%d/task/%d/children" % (shell, shell)) as f:
                for kid in f.read().split():
                    with open("/proc/%s/comm" % kid) as c:
                        if c.read().strip() == "daktilorama":
                            return int(kid)
        except OSError:
            pass
        return None
    return tmuxlib.wait_until(find, timeout, "the program to start under the shell %d" % shell)


def nobody_can_run():
    try:
        return subprocess.run(NOBODY + ["true"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


# -- what the cases do to the folder before the start ------------------------

def cut_lesson_file(d):
    with open(os.path.join(d, "BT.DAT"), "r+b") as f:
        f.truncate(75 * 5 + 30)  # record 5, read by the first page, is cut short


def empty_lesson_file(d):
    open(os.path.join(d, "BT.DAT"), "wb").close()


def lesson_file_is_a_directory(d):
    os.remove(os.path.join(d, "BT.DAT"))
    os.mkdir(os.path.join(d, "BT.DAT"))


def unreadable(name):
    def setup(d):
        os.chmod(os.path.join(d, name), 0)
    return setup


def read_only(name):
    def setup(d):
        os.chmod(os.path.join(d, name), 0o444)
    return setup


def practice_file_is_a_directory(d):
    os.remove(os.path.join(d, "fl3.eng"))
    os.mkdir(os.path.join(d, "fl3.eng"))


# -- what the cases do while the program runs --------------------------------

def first_page_then_end(s, pid, d):
    s.wait_until(cs.at_main_menu, what="the main menu")
    s.send_keys("1")
    s.wait_for("תרוויע הדלקה דומיל")  # the frame's caption comes before the records
    s.send_keys("End")


def nothing(s, pid, d):
    pass


def first_page_then_out(s, pid, d):
    s.wait_until(cs.at_main_menu, what="the main menu")
    s.send_keys("1")
    s.wait_for(cs.PAGE_PROMPT)
    s.send_keys("End")
    s.wait_until(cs.at_main_menu, what="the main menu")
    s.send_keys("9")


def practice_file_refused(removed=None):
    """At the practice-file prompt, 3 names fl3.eng, which cannot be used: the page
    says so under the prompt and asks again; 1 then runs the drill; Esc, End and
    9 end the program."""
    def act(s, pid, d):
        cs.go(s, "practice-file prompt")
        if removed:
            os.remove(os.path.join(d, removed))
        s.send_keys("3")
        lines = s.wait_until(lambda ls: len(ls) > 17 and "fl3.eng" in ls[17], what="the message on row 18")
        assert cs.PRACTICE_PROMPT in lines[15], "the prompt is gone:\n" + "\n".join(lines)
        s.send_keys("1")
        s.wait_for(cs.SEQUENCE_DRILL)
        s.send_keys("Escape")
        s.wait_for(cs.DRILL_PROMPT)
        s.send_keys("End")
        s.wait_until(cs.at_main_menu, what="the main menu")
        s.send_keys("9")
    act.removes = [removed] if removed else []
    return act


def in_state(state, then):
    def act(s, pid, d):
        cs.go(s, state)  # its screen shows once the program waits there
        then(s, pid)
    return act


def ctrl_c(s, pid):
    s.send_keys("C-c")


def sigterm(s, pid):
    os.kill(pid, signal.SIGTERM)


def counting(s, pid):
    """The calibration's start key, then the signal while it counts."""
    s.send_keys("Enter")
    s.wait_for("הדידמ")


def wrong_key_then_ctrl_c(s, pid):
    # Ctrl-C while the 400 ms error tone of a wrong key plays: sent once the visual
    # bell's flash shows that the tone has begun (sent with the key, it would stop
    # the program before the tone).
    flashes = s.output().count(cap("flash"))
    s.send_bytes(b"#")
    tmuxlib.wait_until(lambda: s.output().count(cap("flash")) > flashes,
                       what="the flash of the error tone")
    s.send_keys("C-c")


def counting_then(action):
    def act(s, pid):
        counting(s, pid)
        action(s, pid)
    return act


SCREEN = "screen"      # the program took the terminal: it must give it back
NO_SCREEN = "none"     # it stopped before drawing: it must never have taken it

RUNTIME_ERROR = "Runtime error %d"

# The tone on an open device (SDL's dummy driver), for the endings while it sounds.
SOUND = {"SDL_AUDIODRIVER": "dummy"}

# (name, set-up, run as nobody, action, shell status, message, terminal[, environment
# [, arguments]])
CASES = [
    ("lesson file cut in the middle of a record", cut_lesson_file, False, first_page_then_end,
     100, RUNTIME_ERROR % 100, SCREEN),
    ("lesson file of size 0", empty_lesson_file, False, first_page_then_end,
     100, RUNTIME_ERROR % 100, SCREEN),
    ("lesson file is a directory", lesson_file_is_a_directory, False, nothing,
     5, RUNTIME_ERROR % 5, NO_SCREEN),
    ("lesson file unreadable", unreadable("BT.DAT"), True, nothing,
     5, RUNTIME_ERROR % 5, NO_SCREEN),
    # The course never writes: a lesson file it may only read serves it (as an
    # installed copy is).
    ("lesson file read-only", read_only("BT.DAT"), True, first_page_then_out,
     0, None, SCREEN),
    ("practice file is a directory", practice_file_is_a_directory, False, practice_file_refused(),
     0, None, SCREEN),
    ("practice file unreadable", unreadable("fl3.eng"), True, practice_file_refused(),
     0, None, SCREEN),
    ("practice file gone after the prompt", None, False, practice_file_refused(removed="fl3.eng"),
     0, None, SCREEN),
    ("SIGTERM in the key-location drill, the tone device open", None, False,
     in_state("key-location drill", sigterm), 128 + signal.SIGTERM, None, SCREEN, SOUND),
    ("SIGTERM while the calibration counts", None, False, in_state("calibration", counting_then(sigterm)),
     128 + signal.SIGTERM, None, SCREEN),
    ("Ctrl-C at the language menu", None, False, in_state("language menu", ctrl_c),
     128 + signal.SIGINT, None, SCREEN),
    ("Ctrl-C at a text page", None, False, in_state("text page", ctrl_c),
     128 + signal.SIGINT, None, SCREEN),
    ("Ctrl-C in the key-location drill", None, False, in_state("key-location drill", ctrl_c),
     128 + signal.SIGINT, None, SCREEN),
    ("Ctrl-C in the sequence drill", None, False, in_state("sequence drill", ctrl_c),
     128 + signal.SIGINT, None, SCREEN),
    ("Ctrl-C during an error tone", None, False, in_state("sequence drill", wrong_key_then_ctrl_c),
     128 + signal.SIGINT, None, SCREEN, SOUND, ["--visual-bell"]),
    ("Ctrl-C before the calibration starts", None, False, in_state("calibration", ctrl_c),
     128 + signal.SIGINT, None, SCREEN),
    ("Ctrl-C while the calibration counts", None, False, in_state("calibration", counting_then(ctrl_c)),
     128 + signal.SIGINT, None, SCREEN),
    ("Ctrl-C at the practice-file prompt", None, False, in_state("practice-file prompt", ctrl_c),
     128 + signal.SIGINT, None, SCREEN),
]


def check_output(name, out, terminal):
    """What the program wrote: the terminal put back as it found it."""
    smcup, rmcup = cap("smcup"), cap("rmcup")
    if terminal == NO_SCREEN:
        assert smcup not in out and b"\x1b[8l" not in out, "%s: the terminal was taken: %r" % (name, out[:200])
        return
    assert smcup in out, "%s: no alternate screen was entered" % name
    pairs = [(smcup, rmcup, "alternate screen"),
             (b"\x1b[8l", b"\x1b[8h", "bidi mode"),
             (b"\x1b[?77096h", b"\x1b[?77096l", "mintty bidi mode"),
             (b"\x1bPtmux;\x1b\x1b[8l", b"\x1bPtmux;\x1b\x1b[8h", "outer terminal's bidi mode"),
             (b"\x1b[?25l", b"\x1b[?25h", "cursor")]
    for on, off, what in pairs:
        if on in out:
            assert out.rfind(off) > out.rfind(on), "%s: %s not put back" % (name, what)
    sgrs = re.findall(rb"\x1b\[[0-9;]*m", out)
    assert sgrs and sgrs[-1] in (b"\x1b[m", b"\x1b[0m", b"\x1b[39;49m"), \
        "%s: colours not reset at the end: %r" % (name, sgrs[-3:])


def run_case(env, case, can_be_nobody):
    name, setup, as_nobody, action, want_status, message, terminal = case[:7]
    extra_env = case[7] if len(case) > 7 else {}
    args = case[8] if len(case) > 8 else []
    if as_nobody and not can_be_nobody:
        tmuxlib.skip("%s: cannot run as an unprivileged user here (setpriv failed)" % name)
        return
    d = env.temp_dir()
    marks = env.temp_dir(with_data=False)
    exe = os.path.join(d, "daktilorama")
    subprocess.run(["cp", env.exe, exe], check=True)
    if setup:
        setup(d)
    if as_nobody:
        os.chmod(d, 0o755)  # the unprivileged user may enter it, and read the files left readable
    before = snapshot(d)
    command = (NOBODY if as_nobody else []) + [exe] + args
    s = env.session(cwd=d, exe="/bin/sh", args=["-c", WRAPPER, "sh", marks] + command, term=TERM, env=extra_env)
    try:
        s.record_output()
        open(os.path.join(marks, "go"), "w").close()
        pid = program_pid(s.pid()) if action is not nothing else None
        t0 = time.monotonic()
        action(s, pid, d)
        lines = s.wait_for("ENDED", history=True, timeout=20)
        took = time.monotonic() - t0
        with open(os.path.join(marks, "status")) as f:
            status = int(f.read())
        assert status == want_status, "%s: status %d, not %d:\n%s" % (name, status, want_status, "\n".join(lines))
        if message:
            assert any(message in l for l in lines), "%s: no %r:\n%s" % (name, message, "\n".join(lines))
        with open(os.path.join(marks, "before")) as f, open(os.path.join(marks, "after")) as g:
            assert f.read() == g.read(), "%s: terminal modes not restored" % name
        assert not any(cs.MAIN_MENU in l for l in lines), "%s: the course's screen was left behind" % name
        out = tmuxlib.wait_until(lambda: s.output() if b"ENDED" in s.output() else None,
                                 5, "ENDED in the recorded output")
        out = out[:out.rfind(b"ENDED")]
        check_output(name, out, terminal)
        want = {n: e for n, e in before.items() if n not in getattr(action, "removes", [])}
        assert snapshot(d) == want, "%s: the folder changed" % name
        print("  %s: status %d in %.1f s" % (name, status, took))
    finally:
        s.close()


def test_faults(env):
    can_be_nobody = nobody_can_run()
    failures = []
    for case in CASES:
        try:
            run_case(env, case, can_be_nobody)
        except AssertionError as e:
            failures.append(str(e))
            print("  FAILED %s" % e)
    assert not failures, "%d of %d cases failed" % (len(failures), len(CASES))


def test_terminal_closed_in_the_sequence_drill(env):
    # The terminal goes away while the drill polls for keys, the tone device
    # open: the program ends with the hang-up at once and leaves the folder as
    # it was.
    d = env.temp_dir()
    exe = os.path.join(d, "daktilorama")
    subprocess.run(["cp", env.exe, exe], check=True)
    before = snapshot(d)
    s = env.session(cwd=d, exe=exe, term=TERM, env=SOUND)
    cs.go(s, "sequence drill")
    # Four wrong keys: the error tone opens the device; the fourth gives the
    # character up, which shows once the drill polls for keys again.
    s.send_bytes(b"####")
    s.wait_until(lambda ls: len(ls) > 7 and "\u2593" in ls[7], what="the character given up")
    assert s.hang_up() == (None, signal.SIGHUP)
    assert snapshot(d) == before


if __name__ == "__main__":
    tmuxlib.main(globals())
