"""Text practice in a real terminal (tmux): the language menu's choice 6, a
practice file chosen by its digit, its first line typed right off the screen,
and the results row of that exercise; then out through the prompts to exit 0."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

MAIN_MENU_MARK = "Daktilorama"
PROMPT_MARK = "ליגרת רפסמ שקה"        # "press the exercise number", screen order
DRILL_MARK = ":תויתואה םע ףצר לוגרת"   # the drill's title box
END_MARK = ":סמ לוגרת םויס"             # "end of exercise no."

# Hebrew characters and the Latin keys that carry them: the Hebrew course typed
# with the keyboard in its Latin layout (test_israeli_layout.py types the Hebrew
# layout).
HEBREW_KEYS = dict(zip("/'קראטוןםפשדגכעיחלךףזסבהנמצתץ.;,",
                       "qwertyuiopasdfghjkl;zxcvbnm,./`'"))


def practice_file(env, name):
    path = os.path.join(env.data or "", name)
    if not os.path.isfile(path):
        tmuxlib.skip("%s is not in the data folder %s (the practice files are not built yet)"
                     % (name, env.data))
        return None
    return path


def box_line(lines, row):
    """The sequence in the exercise box on screen row `row` (columns 3 to 45)."""
    line = lines[row - 1] if len(lines) >= row else ""
    return line[2:45].ljust(43)


def cells(lines, row, col, n):
    line = lines[row - 1] if len(lines) >= row else ""
    return line[col - 1:col - 1 + n].ljust(n)


def results_row(lines):
    """The figures of the results row under the first box, as shown."""
    return {
        "rate": cells(lines, 9, 48, 5).strip(),
        "time": cells(lines, 9, 54, 5).strip(),
        "percent": cells(lines, 9, 60, 6).strip(),
        "errors": cells(lines, 9, 67, 6).strip(),
        "keys": cells(lines, 9, 74, 5).strip(),
    }


def type_in_bursts(s, typed, send=None):
    """Types the right keys of the line in the first exercise box as fast as the
    keyboard buffer takes them: 15 keys at a time (a key beyond them would be
    dropped with a beep), each burst once the drill has marked every key before it
    done. send(part) types a part (s.send_bytes by default)."""
    send = send or s.send_bytes
    for k in range(0, len(typed), 15):
        if k:
            s.wait_until(lambda ls: box_line(ls, 8).count("\u2593") >= k,
                         what="%d characters marked done" % k)
        send(typed[k:k + 15])


def run_first_line(env, menu_key, keys_for, pace=0.0):
    """Chooses the course at the main menu, text practice, file 1; types the first
    line read from the screen, in one burst or a key every `pace` seconds; returns
    (sequence, results row cells)."""
    s = env.session()
    s.wait_for(MAIN_MENU_MARK)
    s.send_keys(menu_key)
    s.wait_for("י נ ש מ   ט י ר פ ת")  # the language menu (the main menu's title ends alike)
    s.send_keys("6")
    s.wait_for(PROMPT_MARK)
    s.send_keys("1")
    lines = s.wait_for(DRILL_MARK)
    # The sequence stands in row 8, the pointer under its first character in row 9.
    lines = s.wait_until(lambda ls: "▲" in cells(ls, 9, 3, 43), what="the pointer")
    text = box_line(lines, 8)
    seq = text.strip(" ")
    assert seq, "no sequence on the screen:\n" + "\n".join(lines)
    # As raw bytes: tmux would take a ";" ending a send-keys argument for its own
    # command separator.
    typed = keys_for(seq).encode("ascii")
    if pace:
        for b in typed:  # a deliberate typing pace: the drill's time is checked
            s.send_bytes(bytes([b]))
            time.sleep(pace)
    else:
        type_in_bursts(s, typed)
    lines = s.wait_for(END_MARK)
    row = results_row(lines)
    # Every character was marked done.
    assert set(box_line(lines, 8).strip(" ")) == {"▓"}, "\n".join(lines)
    # Out: Esc at the next-exercise prompt, End at the drill prompt, 9 at the menu.
    s.send_keys("Escape")
    s.wait_for("PgDn")
    s.send_keys("End")
    s.wait_for(MAIN_MENU_MARK)
    s.send_keys("9")
    assert s.wait_exit() == (0, None)
    return seq, row


def check_results(seq, row, min_s, max_s):
    print("  %d keys: %s s, rate %s, %s, %s errors" % (len(seq), row["time"], row["rate"],
                                                     row["percent"], row["errors"]), flush=True)
    n = len(seq)
    assert row["keys"] == str(n), row
    assert row["errors"] == "0", row
    assert row["percent"] == "100%", row
    t = int(row["time"])
    assert min_s <= t <= max_s, row
    assert row["rate"] == ("-" if t == 0 else str(60 * n // t)), row


def test_english_first_line(env):
    path = practice_file(env, "fl1.eng")
    if path is None:
        return
    # A key every 0.15 s: some 3 s by the clock.
    seq, row = run_first_line(env, "3", lambda seq: seq, pace=0.15)
    with open(path, "rb") as f:
        first = f.read().split(b"\r")[0][:41].decode("ascii")
    assert seq == first.strip(" "), (seq, first)
    check_results(seq, row, 1, 6)


def test_hebrew_first_line_typed_from_the_right_with_latin_keys(env):
    if practice_file(env, "fl1.heb") is None:
        return

    def latin(seq):
        missing = [c for c in seq if c != " " and c not in HEBREW_KEYS and not c.isdigit()]
        assert not missing, "no key for %r in %r" % (missing, seq)
        return "".join(HEBREW_KEYS.get(c, c) for c in reversed(seq))

    # In bursts of 15 keys: within a second, timed by the idle passes (0 s, no
    # rate, unless the clock's second changes during it).
    seq, row = run_first_line(env, "2", latin)
    check_results(seq, row, 0, 1)


if __name__ == "__main__":
    tmuxlib.main(globals())
