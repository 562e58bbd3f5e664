"""The program in a real terminal (tmux): the menu on the screen, exits and
their exit codes, Esc, resizing, the visual bell, and the terminal given back on
every way out."""

import os
import shlex
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import course_states  # noqa: E402
import tmuxlib  # noqa: E402

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")
MAIN_MENU_MARK = "Daktilorama"
LANGUAGE_MENU_MARK = "י נ ש מ   ט י ר פ ת"


def golden_text(name):
    return tmuxlib.text_lines(tmuxlib.read_golden(os.path.join(GOLDEN, name)))


def assert_screen(s, name, mark):
    """Waits for the screen to show the golden screen's text lines (the screen may
    arrive in pieces); on a timeout the message shows the screen there was."""
    want = golden_text(name)
    s.wait_for(mark)
    s.wait_until(lambda ls: tmuxlib.text_lines(ls) == want, what="the screen of %s" % name)


def assert_nothing_written(directory, data):
    want = sorted(os.listdir(data)) if data else []
    got = sorted(os.listdir(directory))
    assert got == [n for n in want if os.path.isfile(os.path.join(data, n))], \
        "files appeared in the current directory: %s" % got


def test_main_menu_then_9(env):
    s = env.session()
    assert_screen(s, "main_menu.txt", MAIN_MENU_MARK)
    s.send_keys("9")
    assert s.wait_exit() == (0, None)
    assert_nothing_written(s.cwd, env.data)


def test_language_menu_then_9(env):
    s = env.session()
    s.wait_for(MAIN_MENU_MARK)
    s.send_keys("2")
    assert_screen(s, "language_menu.txt", LANGUAGE_MENU_MARK)
    s.send_keys("9")
    assert s.wait_exit() == (0, None)


def test_missing_lesson_file_stops_with_error_2(env):
    # A copy of the program in an empty folder: no BT.DAT here, none beside it.
    assert not os.path.exists("/usr/local/share/daktilorama/BT.DAT"), \
        "an installed BT.DAT would be found; this test needs a machine without one"
    d = env.temp_dir(with_data=False)
    exe = os.path.join(d, "daktilorama")
    shutil.copy(env.exe, exe)
    s = env.session(cwd=d, exe=exe)
    assert s.wait_exit() == (2, None)
    lines = s.wait_for("Runtime error 2", history=True)
    assert not any(MAIN_MENU_MARK in l for l in lines)


# The visual bell on a terminal that flashes as xterm does: each refused key flashes
# the screen with its tone, which shows that the key was read and refused.
VISUAL_BELL = {"args": ["--visual-bell"], "term": "xterm-256color"}
FLASH_END = b"\x1b[?5l"


def wait_flashes(s, n, what):
    """Waits until the screen has flashed n times since s.record_output(), the
    program still running."""
    tmuxlib.wait_until(lambda: s.dead() or s.output().count(FLASH_END) >= n, what=what)
    assert not s.dead(), "the program ended instead of %s" % what


def test_esc_at_the_menu_is_refused(env):
    s = env.session(**VISUAL_BELL)
    s.wait_for(MAIN_MENU_MARK)
    s.record_output()
    s.send_keys("Escape")
    # Refused: its tone sounds, and the program is still there, the menu unchanged.
    wait_flashes(s, 1, "the refusal of Esc")
    assert_screen(s, "main_menu.txt", MAIN_MENU_MARK)
    t0 = time.monotonic()
    s.send_keys("9")
    assert s.wait_exit() == (0, None)
    assert time.monotonic() - t0 < 1.5, "9 after Esc took %.2f s" % (time.monotonic() - t0)


def test_esc_and_9_in_one_burst_is_alt_9(env):
    # Esc and 9 together is how a terminal sends Alt+9: 0 and 128 on a PC, which
    # the menu refuses (it is no 9). Esc and then 9 typed apart stay Esc and 9.
    s = env.session(**VISUAL_BELL)
    s.wait_for(MAIN_MENU_MARK)
    s.record_output()
    s.send_bytes(b"\x1b9")
    wait_flashes(s, 1, "the refusal of Alt+9")  # not taken for 9
    assert_screen(s, "main_menu.txt", MAIN_MENU_MARK)
    s.send_bytes(b"\x1b")
    wait_flashes(s, 2, "the refusal of Esc")  # taken as Esc before the 9 is typed
    s.send_bytes(b"9")
    assert s.wait_exit() == (0, None)


def test_resize_shows_the_message_then_the_screen(env):
    s = env.session()
    s.wait_for(MAIN_MENU_MARK)
    s.resize(60, 20)
    lines = s.wait_for("80x25")
    assert "60x20" in lines[0]
    assert not any(MAIN_MENU_MARK in l for l in lines)
    s.resize(80, 25)
    assert_screen(s, "main_menu.txt", MAIN_MENU_MARK)
    # Larger than needed: the screen at the top left, the rest blank.
    s.resize(100, 30)
    want = golden_text("main_menu.txt")
    s.wait_until(lambda ls: len(ls) == 30 and tmuxlib.text_lines(ls) == want, what="the menu in a 100x30 window")
    s.send_keys("9")
    assert s.wait_exit() == (0, None)


def test_started_in_a_small_terminal(env):
    s = env.session(width=70, height=24)
    lines = s.wait_for("80x25")
    assert "70x24" in lines[0]
    # Keys typed at the request to enlarge do not act on the hidden menu.
    s.send_keys("9")
    s.wait_input_taken()
    assert not s.dead(), "a key typed while the course was not shown ended it"
    s.resize(80, 25)
    assert_screen(s, "main_menu.txt", MAIN_MENU_MARK)
    s.send_keys("9")
    assert s.wait_exit() == (0, None)


# Each way out, run under a shell that records the terminal's modes before and
# after and the program's status as the shell sees it.
ENDINGS = [
    # (name, action, shell status)
    ("choice 9", lambda s, pid: s.send_keys("9"), 0),
    ("Ctrl-C", lambda s, pid: s.send_keys("C-c"), 128 + signal.SIGINT),
    ("SIGTERM", lambda s, pid: os.kill(pid, signal.SIGTERM), 128 + signal.SIGTERM),
    ("SIGHUP", lambda s, pid: os.kill(pid, signal.SIGHUP), 128 + signal.SIGHUP),
    ("SIGINT", lambda s, pid: os.kill(pid, signal.SIGINT), 128 + signal.SIGINT),
    ("SIGSEGV", lambda s, pid: os.kill(pid, signal.SIGSEGV), 128 + signal.SIGSEGV),
    ("SIGABRT", lambda s, pid: os.kill(pid, signal.SIGABRT), 128 + signal.SIGABRT),
]


def child_pid(parent, timeout=5.0):
    def child():
        try:
            with open("/proc/%d/task/%d/children" % (parent, parent)) as f:
                kids = f.read().split()
        except OSError:
            return None
        return int(kids[0]) if kids else None
    return tmuxlib.wait_until(child, timeout, "a child of %d" % parent)


def test_every_ending_gives_the_terminal_back(env):
    script = ('stty -g > "$1/before"; "$2"; echo "status=$?" > "$1/status.tmp"; '
              'mv "$1/status.tmp" "$1/shell-status"; stty -g > "$1/after"; echo "ENDED $?"')
    for name, action, want_status in ENDINGS:
        d = env.temp_dir()
        marks = env.temp_dir(with_data=False)
        s = env.session(cwd=d, exe="/bin/sh", args=["-c", script, "sh", marks, env.exe])
        s.wait_for(MAIN_MENU_MARK)
        pid = child_pid(s.pid())
        t0 = time.monotonic()
        action(s, pid)
        lines = s.wait_for("ENDED", history=True)
        elapsed = time.monotonic() - t0
        with open(os.path.join(marks, "shell-status")) as f:
            status = f.read().strip()
        with open(os.path.join(marks, "before")) as f:
            before = f.read().strip()
        with open(os.path.join(marks, "after")) as f:
            after = f.read().strip()
        assert status == "status=%d" % want_status, "%s: %s" % (name, status)
        assert before == after, "%s: terminal modes not restored:\n%s\n%s" % (name, before, after)
        assert elapsed < 3.0, "%s: took %.2f s to end" % (name, elapsed)
        # The course's screen is gone (the alternate screen was left).
        assert not any(MAIN_MENU_MARK in l for l in lines), "%s: screen left behind:\n%s" % (name, "\n".join(lines))
        assert_nothing_written(d, env.data)
        s.close()


def test_terminal_going_away_ends_the_program(env):
    s = env.session()
    s.wait_for(MAIN_MENU_MARK)
    # Closing the server closes the terminal under the program (and hangs it up);
    # the program ends with the hang-up.
    assert s.hang_up() == (None, signal.SIGHUP)
    assert_nothing_written(s.cwd, env.data)


def wrong_key_output(env, args, term):
    """What the program sends to its terminal from the key-location drill on, where
    one wrong key (Enter) is typed, then Esc, which the drill reads after the error
    tone."""
    fd, log = tempfile.mkstemp(prefix="dk-pane-")
    os.close(fd)
    try:
        with env.session(args=args, term=term) as s:
            s.tmux("pipe-pane", "-O", "-t", s.target, "cat >> %s" % shlex.quote(log))
            course_states.go(s, "key-location drill")
            with open(log, "rb") as f:
                before = len(f.read())
            s.send_keys("Enter")              # refused in a trial: the error tone
            s.send_keys("Escape")             # read once the tone is over
            s.wait_for(course_states.DRILL_PROMPT)
            s.send_keys("End")
            s.wait_until(course_states.at_main_menu, what="the main menu")
            s.send_keys("9")
            assert s.wait_exit() == (0, None)
        with open(log, "rb") as f:
            return f.read()[before:]
    finally:
        os.unlink(log)


def test_visual_bell_flashes_at_a_wrong_key(env):
    # xterm's flash: reverse video, 100 ms, normal video; once for each of the
    # error tone's two tones.
    out = wrong_key_output(env, ["--visual-bell"], "xterm-256color")
    assert out.count(b"\x1b[?5h") == 2 and out.count(b"\x1b[?5l") == 2, out
    assert out.index(b"\x1b[?5h") < out.index(b"\x1b[?5l")
    out = wrong_key_output(env, [], "xterm-256color")
    assert b"\x1b[?5h" not in out, out

if __name__ == "__main__":
    tmuxlib.main(globals())
