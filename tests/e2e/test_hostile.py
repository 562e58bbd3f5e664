"""Hostile keys, signals and files, end to end in tmux: each case what a hostile
user or machine does, and what the program must do instead of hanging, playing a
paste for minutes or leaving the terminal broken.

- A paste then Esc in each drill: Esc acts within a second (the keyboard buffer
  holds 15 keys; one that does not fit is dropped with a short beep).
- SIGTSTP then SIGCONT: the terminal given back while stopped, taken over and
  the screen redrawn after.
- Every terminating signal: the program dies of it with the terminal restored.
- A FIFO as the lesson file or a practice file: refused at once.
- Stale LINES and COLUMNS: the kernel's size counts.
- Alt with a key: 0 and the PC's Alt scan code, not Esc and the key.
- A 100 MB practice file: read only as far as needed, little memory.
- Damaged UTF-8, UTF-16 (with and without its mark), invisible marks and Hebrew
  points in practice files:
  what the drill shows, and a line with points typed without an error.

Measured times and memory are printed.
"""

import os
import signal
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import course_states as cs  # noqa: E402
import tmuxlib  # noqa: E402

DRILL_PROMPT = cs.DRILL_PROMPT
# A terminal type with autowrap controls (tmux's own entry has none here).
XTERM = "xterm-256color"
UNREADABLE = "אורקל ןתינ אל"   # "cannot read the file", screen order
END_MARK = ":סמ לוגרת םויס"     # "end of exercise no."
# Hebrew characters and the Latin keys that carry them.
HEBREW_KEYS = dict(zip("/'קראטוןםפשדגכעיחלךףזסבהנמצתץ", "qwertyuiopasdfghjkl;zxcvbnm,."))


def paste(s, data):
    """Data pasted into the pane in one go (as a terminal pastes it)."""
    path = os.path.join(s.cwd, ".paste")
    with open(path, "wb") as f:
        f.write(data)
    s.tmux("load-buffer", "-b", "p", path)
    s.tmux("paste-buffer", "-r", "-d", "-b", "p", "-t", s.target)
    os.unlink(path)


def timed(s, predicate, what, timeout=10.0):
    t0 = time.monotonic()
    s.wait_until(predicate, timeout=timeout, what=what)
    return time.monotonic() - t0


def go_practice(s, language_key, digit):
    """From the main menu to the drill on practice file `digit`."""
    s.wait_until(cs.at_main_menu, what="the main menu")
    s.send_keys(language_key)
    s.wait_for(cs.LANGUAGE_MENU)
    s.send_keys("6")
    s.wait_for(cs.PRACTICE_PROMPT)
    s.send_keys(digit)


def box_line(lines, row=8):
    line = lines[row - 1] if len(lines) >= row else ""
    return line[2:45].strip(" ")


# -- the key buffer -------------------------------------------------------

def test_a_paste_then_esc_leaves_each_drill_within_a_second(env):
    cases = [
        ("key-location drill", b"x" * 100),
        ("sequence drill", b"x" * 100),
        ("sequence drill", b"x" * 10240),
        ("practice drill", b"x" * 100),
    ]
    for state, data in cases:
        s = env.session()
        if state == "practice drill":
            go_practice(s, "3", "1")
            s.wait_for(cs.SEQUENCE_DRILL)
        else:
            cs.go(s, state)
        paste(s, data)
        # A learner's pause before Esc: a deliberate pace. Esc acts as fast
        # however much of the paste the program has read by then (it empties the
        # buffer either way), and the time is taken from the Esc on.
        time.sleep(0.3)
        t0 = time.monotonic()
        s.send_keys("Escape")
        s.wait_for(DRILL_PROMPT, timeout=30)
        dt = time.monotonic() - t0
        print("  %s, a paste of %d keys: left %.2f s after Esc" % (state, len(data), dt))
        assert dt < 1.0, "%s: Esc after a paste of %d keys took %.2f s" % (state, len(data), dt)
        assert cs.back_to_menu_and_out(s) == (0, None)
        s.close()


def test_a_paste_then_9_at_the_main_menu(env):
    s = env.session()
    s.wait_until(cs.at_main_menu, what="the main menu")
    paste(s, b"x" * 500)
    time.sleep(0.2)  # a learner's pause before the 9: a deliberate pace, as above
    t0 = time.monotonic()
    s.send_keys("9")
    assert s.wait_exit(timeout=10) == (0, None)
    dt = time.monotonic() - t0
    print("  500 keys pasted at the main menu, then 9: ended %.2f s after the 9" % dt)
    assert dt < 2.5, dt


def test_ctrl_c_after_a_paste_stops_at_once(env):
    s = env.session()
    cs.go(s, "sequence drill")
    paste(s, b"x" * 2000)
    time.sleep(0.1)  # a learner's pause before Ctrl-C: a deliberate pace, as above
    t0 = time.monotonic()
    s.send_bytes(b"\x03")
    assert s.wait_exit() == (None, signal.SIGINT)
    assert time.monotonic() - t0 < 1.0


# -- signals --------------------------------------------------------------

def raw(modes):
    lflag = modes[3]
    return not lflag & (termios.ICANON | termios.ECHO)


def test_stop_and_continue(env):
    s = env.session(job_control=True, term=XTERM)
    s.wait_until(cs.at_main_menu, what="the main menu")
    assert s.pane_flags() == (True, False), s.pane_flags()
    assert raw(s.tty_modes()), s.tty_modes()
    s.kill(signal.SIGTSTP)
    # Stopped: the shell's screen, autowrap on, cooked mode.
    s.wait_until(lambda ls: s.pane_flags() == (False, True), what="the terminal given back")
    tmuxlib.wait_until(lambda: not raw(s.tty_modes()), 5, "cooked mode while stopped")
    with open("/proc/%d/stat" % s.pid()) as f:
        assert f.read().split(")")[1].split()[0] == "T", "not stopped"
    s.kill(signal.SIGCONT)
    dt = timed(s, lambda ls: cs.at_main_menu(ls) and s.pane_flags() == (True, False),
               "the screen redrawn after SIGCONT")
    assert raw(s.tty_modes()), "not in raw mode after SIGCONT"
    print("  stopped with the terminal given back; redrawn %.2f s after SIGCONT" % dt)
    # Still the course: keys act.
    s.send_keys("2")
    s.wait_for(cs.LANGUAGE_MENU)
    s.send_keys("9")
    assert s.wait_exit() == (0, None)


def test_every_terminating_signal_restores_the_terminal(env):
    for sig in (signal.SIGQUIT, signal.SIGPIPE, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
                signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF, signal.SIGTERM):
        s = env.session(term=XTERM)
        s.wait_until(cs.at_main_menu, what="the main menu")
        assert s.pane_flags() == (True, False)
        s.kill(sig)
        name = signal.Signals(sig).name
        assert s.wait_exit() == (None, sig), name
        assert s.pane_flags() == (False, True), "%s: alternate screen or autowrap left" % name
        before, after = s.modes_around()
        assert before and after == before, "%s: terminal modes not restored" % name
        s.close()


# -- files ----------------------------------------------------------------

def test_a_fifo_as_the_lesson_file_stops_with_error_5(env):
    d = env.temp_dir()
    os.unlink(os.path.join(d, "BT.DAT"))
    os.mkfifo(os.path.join(d, "BT.DAT"))
    s = env.session(cwd=d)
    assert s.wait_exit(timeout=5) == (5, None)
    s.wait_for("Runtime error 5", history=True)


def test_a_fifo_as_a_practice_file_is_refused(env):
    d = env.temp_dir()
    os.unlink(os.path.join(d, "fl1.eng"))
    os.mkfifo(os.path.join(d, "fl1.eng"))
    s = env.session(cwd=d)
    go_practice(s, "3", "1")
    lines = s.wait_for(UNREADABLE, timeout=5)
    assert any("fl1.eng" in l for l in lines)
    assert any(cs.PRACTICE_PROMPT in l for l in lines)
    s.send_keys("2")  # another number: its drill
    s.wait_for(cs.SEQUENCE_DRILL)
    assert cs.back_to_menu_and_out(s) == (0, None)


def test_stale_lines_and_columns(env):
    # An 80x25 window whose environment says 80x24, outside tmux as far as the
    # program knows: the course is drawn whole and the window keeps its size.
    s = env.session(env={"LINES": "24", "COLUMNS": "80", "TMUX": None})
    lines = s.wait_until(cs.at_main_menu, what="the main menu")
    assert not any("80x25" in l for l in lines), "\n".join(lines)
    assert len(lines) == 25 or lines[24:] == [], lines
    s.send_keys("9")
    assert s.wait_exit() == (0, None)
    assert s.size() == (80, 25)


# -- Alt keys -------------------------------------------------------------

def test_alt_keys_are_pc_alt_keys(env):
    s = env.session()
    cs.go(s, "sequence drill")
    s.send_bytes(b"\x1bx")  # Alt+X: 0 and 45, two wrong keys, not Esc
    # Two more wrong keys make four in a row, which gives the first character up:
    # Alt+X was two keys, read in the drill.
    s.send_bytes(b"##")
    lines = s.wait_until(lambda ls: len(ls) > 7 and "\u2593" in ls[7], what="the character given up")
    assert cs.has(lines, cs.SEQUENCE_DRILL) and not cs.has(lines, DRILL_PROMPT), "\n".join(lines)
    s.send_bytes(b"\x1b")
    s.wait_for(DRILL_PROMPT)
    # Alt+9 at the drill prompt: 0 and 128, a key the prompt does not test, which
    # leaves the course (Esc and 9 would have been the drill again).
    s.send_bytes(b"\x1b9")
    s.wait_until(cs.at_a_menu, what="a menu after Alt+9")
    assert cs.back_to_menu_and_out(s) == (0, None)
    # Esc and then x typed apart in the drill: Esc leaves it, and x at its prompt
    # leaves the course.
    s = env.session()
    cs.go(s, "sequence drill")
    s.send_bytes(b"\x1b")
    s.wait_for(DRILL_PROMPT)  # taken as Esc before the x is typed
    s.send_bytes(b"x")
    s.wait_until(cs.at_a_menu, what="a menu after Esc and x")
    assert cs.back_to_menu_and_out(s) == (0, None)


# -- practice files -------------------------------------------------------

def rss_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return -1


def test_a_100_mb_practice_file_is_read_only_as_far_as_needed(env):
    d = env.temp_dir()
    line = b"the quick brown fox jumps over the dog\r\n"
    with open(os.path.join(d, "fl4.eng"), "wb") as f:
        chunk = line * (1 << 16)
        for _ in range(100 * (1 << 20) // len(chunk)):
            f.write(chunk)
    s = env.session(cwd=d)
    s.wait_until(cs.at_main_menu, what="the main menu")
    base = rss_kb(s.pid(), "VmRSS")
    go_practice(s, "3", "4")
    lines = s.wait_for(cs.SEQUENCE_DRILL)
    s.wait_until(lambda ls: "the quick brown fox" in box_line(ls), what="the first line")
    rss, peak = rss_kb(s.pid(), "VmRSS"), rss_kb(s.pid(), "VmHWM")
    print("  100 MB practice file: resident %d kB in the drill (%d kB at the menu), peak %d kB"
          % (rss, base, peak))
    assert peak < base + 8 * 1024, (base, rss, peak)
    assert cs.back_to_menu_and_out(s) == (0, None)


def utf16(text, big_endian=False):
    return (b"\xfe\xff" + text.encode("utf-16-be")) if big_endian else \
        (b"\xff\xfe" + text.encode("utf-16-le"))


def test_practice_file_encodings(env):
    d = env.temp_dir()
    cases = [
        # (file, bytes, the line as the drill shows it, typed to the end without an error)
        ("fl1.heb", "של".encode() + b"\xff" + "ום עולם\r\n".encode(), "םלוע םו■לש", False),
        ("fl2.heb", utf16("שלום עולם\r\n"), "םלוע םולש", True),
        ("fl3.heb", utf16("שלום עולם\r\n", big_endian=True), "םלוע םולש", False),
        ("fl4.heb", "\u200fשָׁלוֹם עוֹלָם\u200e\ufeff\r\n".encode(), "םלוע םולש", True),
        ("fl5.heb", "\u202bאב\U0001F600\u202c\r\n".encode(), "■בא", False),
        # UTF-16 without its byte-order mark: told by the NULs of the space and line end.
        ("fl6.heb", "שלום עולם\r\n".encode("utf-16-le"), "םלוע םולש", True),
    ]
    for name, data, _, _ in cases:
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    s = env.session(cwd=d)
    s.wait_until(cs.at_main_menu, what="the main menu")
    s.send_keys("2")
    s.wait_for(cs.LANGUAGE_MENU)
    s.send_keys("6")
    for name, _, shown, typed in cases:
        s.wait_for(cs.PRACTICE_PROMPT)
        s.send_keys(name[2])
        s.wait_for(cs.SEQUENCE_DRILL)
        lines = s.wait_until(lambda ls: box_line(ls) != "", what="the line of " + name)
        assert box_line(lines) == shown, "%s: %r on the screen, not %r" % (name, box_line(lines), shown)
        if typed:
            keys = "".join(HEBREW_KEYS.get(c, c) for c in reversed(shown))
            s.send_bytes(keys.encode())
            lines = s.wait_for(END_MARK)
            errors = lines[8][66:72].strip()
            assert errors == "0", "%s: %s errors typing the line\n%s" % (name, errors, "\n".join(lines))
        print("  %s: %s%s" % (name, shown, " typed without an error" if typed else ""))
        s.send_keys("Escape")
        s.wait_for(DRILL_PROMPT)
        s.send_keys("PPage")  # the page again: another file
    s.wait_for(cs.PRACTICE_PROMPT)
    assert cs.back_to_menu_and_out(s) == (0, None)


if __name__ == "__main__":
    tmuxlib.main(globals())
