"""The key-location drill in a real terminal (tmux): English course, key location
level 1, PgDn from the chapter's text page to the first drill (the right hand's
home row), twenty right keys each read off the captured screen by the colour of
the target's frame, and the results row of the series; then out through the
prompts to exit 0. A program killed right after the twentieth key has kept the
series with its keys."""

import os
import re
import signal
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import keystrokes  # noqa: E402
import tmuxlib  # noqa: E402

MAIN_MENU_MARK = "Daktilorama"
LANGUAGE_MENU_MARK = "י נ ש מ   ט י ר פ ת"  # the language menu's title (the main menu's ends alike)
TITLE_391 = "חוור שקמ + H J K L : :םישקמה לוגרת"   # the drill's title, screen order
SERIES_END = "1:סמ לוגרת םויס"                      # "end of practice no. 1"

# The right hand's home-row keys 6..10 and the space bar: the key each stands
# for, and one cell of its frame (column, row), 1-based. A key's box has its
# bottom-left corner at column 5 * key + 3 on row 13; the space bar's bottom
# edge runs along row 18 from column 13.
TARGETS = [("h", (33, 13)), ("j", (38, 13)), ("k", (43, 13)), ("l", (48, 13)),
           (";", (53, 13)), (" ", (13, 18))]

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def apply_sgr(state, params):
    """The (foreground, background, bold, blink) state after one SGR sequence."""
    fg, bg, bold, blink = state
    codes = [int(p) if p.isdigit() else 0 for p in re.split("[;:]", params)] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg, bold, blink = None, None, False, False
        elif c == 1:
            bold = True
        elif c == 22:
            bold = False
        elif c == 5:
            blink = True
        elif c == 25:
            blink = False
        elif 30 <= c <= 37 or 90 <= c <= 97:
            fg = c
        elif c == 39:
            fg = None
        elif 40 <= c <= 47 or 100 <= c <= 107:
            bg = c
        elif c == 49:
            bg = None
        elif c in (38, 48):
            if i + 1 < len(codes) and codes[i + 1] == 5:
                val, i = ("5", codes[i + 2] if i + 2 < len(codes) else 0), i + 2
            else:
                val, i = ("2",) + tuple(codes[i + 2:i + 5]), i + 4
            if c == 38:
                fg = val
            else:
                bg = val
        i += 1
    return fg, bg, bold, blink


def styled_cells(text):
    """capture-pane -e output as rows of (character, style): the foreground,
    background, bold and blink in force; other escape sequences are dropped."""
    rows = []
    other = re.compile(r"\x1b[\[\]][^a-zA-Z]*[a-zA-Z]")
    for line in text.split("\n"):
        cells, style, i = [], (None, None, False, False), 0
        while i < len(line):
            m = SGR.match(line, i)
            if m:
                style = apply_sgr(style, m.group(1))
                i = m.end()
            elif line[i] == "\x1b":
                m2 = other.match(line, i)
                i = m2.end() if m2 else i + 1
            else:
                cells.append((line[i], style))
                i += 1
        rows.append(cells)
    return rows


def cell(rows, col, row):
    r = rows[row - 1] if len(rows) >= row else []
    return r[col - 1] if len(r) >= col else (" ", ())


def target_key(session):
    """The key whose frame stands out: every other candidate frame has one style
    (yellow), the target another (blinking red, in either blink phase)."""
    rows = styled_cells(session.tmux("capture-pane", "-p", "-e", "-t", session.target))
    styles = [cell(rows, c, r)[1] for _, (c, r) in TARGETS]
    odd = [k for (k, _), st in zip(TARGETS, styles) if styles.count(st) == 1]
    assert len(odd) == 1, "no single highlighted frame: %r" % (styles,)
    return odd[0]


def cells(lines, row, col, n):
    line = lines[row - 1] if len(lines) >= row else ""
    return line[col - 1:col - 1 + n].ljust(n)


def trial_number(lines):
    return cells(lines, 3, 3, 3).strip()


def highlighted(session):
    """Whether one frame stands out as the target."""
    rows = styled_cells(session.tmux("capture-pane", "-p", "-e", "-t", session.target))
    styles = [cell(rows, c, r)[1] for _, (c, r) in TARGETS]
    return any(styles.count(st) == 1 for st in styles)


def test_killed_right_after_the_last_key_keeps_the_series_and_its_keys(env):
    """The twentieth key's frame turns back to yellow when the end-of-series
    signal starts (400 ms before the results row): a SIGKILL at that moment
    finds the series already kept, with its twenty keys."""
    tmp = env.temp_dir(with_data=False)
    db = os.path.join(tmp, "progress.sqlite")
    with env.session(args=["--progress-db", db]) as s:
        s.wait_for(MAIN_MENU_MARK)
        s.send_keys("3")
        s.wait_for(LANGUAGE_MENU_MARK)
        s.send_keys("1")
        s.wait_for("PgDn")
        s.send_keys("NPage")
        s.wait_for(TITLE_391)
        for n in range(1, 21):
            s.wait_until(lambda ls: trial_number(ls) == str(n), what="trial %d" % n)
            if n == 20:
                s.wait_until(lambda ls: highlighted(s), what="the last target")
            s.send_bytes(b" ")  # the space bar is right for every target
        s.wait_until(lambda ls: not highlighted(s), what="the last frame back to yellow")
        s.kill(signal.SIGKILL)
        s.wait_exit()
    assert os.path.exists(db), "the series was not kept"
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        assert con.execute("PRAGMA integrity_check").fetchone() == ("ok",)
        rows = con.execute("SELECT r.drill, r.keys, r.errors FROM results r"
                           " JOIN result_keys k ON k.result_id = r.id").fetchall()
        assert rows == [("key location", 20, 0)], rows
        blob = con.execute("SELECT keys FROM result_keys").fetchone()[0]
    finally:
        con.close()
    # Every key: typed the space bar (key 41, a blank), judged right.
    keys = [(k[2], k[3], k[4]) for k in keystrokes.decode_keys(blob)]
    assert keys == [(41, 32, 1)] * 20, keys


def test_twenty_right_keys_score_one_hundred(env):
    with env.session() as s:
        s.wait_for(MAIN_MENU_MARK)
        s.send_keys("3")                     # English practice
        s.wait_for(LANGUAGE_MENU_MARK)
        s.send_keys("1")                     # key location, level 1: the text page
        s.wait_for("PgDn")
        s.send_keys("NPage")                 # on to the first drill
        s.wait_for(TITLE_391)
        typed = []
        for n in range(1, 21):
            s.wait_until(lambda ls: trial_number(ls) == str(n), what="trial %d" % n)
            key = target_key(s)
            typed.append(key)
            s.send_bytes(key.encode("ascii"))  # raw: tmux would take ";" for a separator
        lines = s.wait_for(SERIES_END)
        assert cells(lines, 7, 58, 7) == " 100%  ", "\n".join(lines)
        assert cells(lines, 7, 66, 8) == "    0   ", "\n".join(lines)
        assert cells(lines, 8, 58, 7) == " " * 7, "\n".join(lines)   # series 2: no result yet
        assert trial_number(lines) == "20"
        # No target twice within four trials.
        for i in range(len(typed)):
            assert typed[i] not in typed[max(0, i - 3):i], typed
        # Out: Esc at the next-series prompt, End at the drill prompt, 9 at the menu.
        s.send_keys("Escape")
        s.wait_for("ליגרתה לע הרזחל PgUp")
        s.send_keys("End")
        s.wait_for(MAIN_MENU_MARK)
        s.send_keys("9")
        assert s.wait_exit() == (0, None)


if __name__ == "__main__":
    tmuxlib.main(globals())
