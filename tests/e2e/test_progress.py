"""Results kept by the real program in a real terminal (tmux): the first line of
text practice typed off the screen leaves one row in the progress database,
there while the program still waits at the next prompt, with the figures of the
results row; --progress and --progress --csv show it. The default place under
XDG_DATA_HOME is made with mode 0700; --no-progress keeps nothing. A run that
kept a result ends with a line of today's figures on the terminal given back;
one with --no-progress says nothing. The report shows the keys of the line on
the keyboard, in colour on a terminal of 256 colours; --csv --keys lists them."""

import csv
import io
import os
import sqlite3
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from test_practice import (DRILL_MARK, END_MARK, MAIN_MENU_MARK, PROMPT_MARK,  # noqa: E402
                           box_line, cells, practice_file, results_row, type_in_bursts)


def rows_in(db):
    """The rows kept so far; none while the file is still being made."""
    if not os.path.exists(db):
        return []
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        return con.execute("SELECT drill, language, level, keys, errors, success_percent,"
                           " seconds, rate, front_end FROM results ORDER BY id").fetchall()
    except sqlite3.OperationalError as e:
        if "no such table" in str(e):
            return []
        raise
    finally:
        con.close()


def mapped_libraries(pid):
    """The names of the shared libraries the process has mapped."""
    names = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            path = line.split()[-1]
            if ".so" in path:
                names.add(os.path.basename(path).split(".so")[0])
    return names


def maps_sqlite(pid):
    return "libsqlite3" in mapped_libraries(pid)


def practise_first_line(env, args, xdg, db_to_watch=None):
    """English text practice, file 1, its first line typed in one burst; returns
    the results row as the screen showed it, and the rows of `db_to_watch` seen
    while the program waited at the next prompt. SQLite is loaded only to keep
    the result: not at the start, and never with --no-progress."""
    s = env.session(args=args, env={"XDG_DATA_HOME": xdg})
    s.wait_for(MAIN_MENU_MARK)
    # SQLite and SDL are loaded when they are first needed, not at the start.
    started = mapped_libraries(s.pid())
    assert not started & {"libsqlite3", "libSDL2-2.0"}, started
    s.send_keys("3")
    s.wait_for("י נ ש מ   ט י ר פ ת")
    s.send_keys("6")
    s.wait_for(PROMPT_MARK)
    s.send_keys("1")
    s.wait_for(DRILL_MARK)
    lines = s.wait_until(lambda ls: "▲" in cells(ls, 9, 3, 43), what="the pointer")
    seq = box_line(lines, 8).strip(" ")
    type_in_bursts(s, seq.encode("ascii"))
    shown = results_row(s.wait_for(END_MARK))
    seen = []
    if db_to_watch:
        seen = tmuxlib.wait_until(lambda: rows_in(db_to_watch), 5, "the result in the database")
    assert not s.dead(), "the program ended before the prompt"
    if "--no-progress" in args:
        # The result is kept (or not) before its figures are drawn.
        assert not maps_sqlite(s.pid()), "SQLite is loaded with --no-progress"
    else:
        tmuxlib.wait_until(lambda: maps_sqlite(s.pid()), 5, "SQLite loaded after a result")
    s.send_keys("Escape")
    s.wait_for("PgDn")
    s.send_keys("End")
    s.wait_for(MAIN_MENU_MARK)
    s.send_keys("9")
    assert s.wait_exit() == (0, None)
    # The pane's lines with the terminal's wrapping undone.
    pane = s.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", s.target)
    after = [line for line in pane.splitlines() if line.startswith("Today: ")]
    return shown, seen, after


def test_a_result_is_kept_with_the_figures_shown(env):
    if practice_file(env, "fl1.eng") is None:
        return
    tmp = env.temp_dir(with_data=False)
    db = os.path.join(tmp, "kept", "progress.sqlite")
    shown, seen, after = practise_first_line(env, ["--progress-db", db],
                                             os.path.join(tmp, "xdg"), db)
    assert len(seen) == 1, seen
    drill, language, level, keys, errors, success, seconds, rate, front_end = seen[0]
    assert (drill, language, level, front_end) == ("text practice", "English", 1, "terminal"), seen
    assert str(keys) == shown["keys"] and str(errors) == shown["errors"], (seen, shown)
    assert "%d%%" % round(success) == shown["percent"], (seen, shown)
    assert str(seconds) == shown["time"], (seen, shown)
    assert (str(rate) if rate is not None else "-") == shown["rate"], (seen, shown)
    assert not os.path.exists(os.path.join(tmp, "xdg")), "the default place was used too"
    # The line after the run, on the terminal given back: today's one exercise
    # and its rate, and where to go next.
    assert len(after) == 1, after
    best = ", best %s keys/min" % shown["rate"] if shown["rate"] != "-" else ""
    assert after[0].startswith("Today: 1 exercise%s; " % best), (after, shown)
    assert "daktilorama --progress" in after[0] and "daktilorama --weak-keys" in after[0], after

    r = subprocess.run([env.exe, "--progress", "--csv", "--progress-db", db],
                       capture_output=True, timeout=10)
    assert r.returncode == 0 and r.stderr == b"", r
    table = list(csv.DictReader(io.StringIO(r.stdout.decode())))
    assert len(table) == 1 and table[0]["drill"] == "text practice", table
    assert table[0]["keys"] == shown["keys"], table
    r = subprocess.run([env.exe, "--progress", "--progress-db", db], capture_output=True,
                       timeout=10, env=dict(os.environ, COLUMNS="100", TERM="dumb"))
    out = r.stdout.decode()
    assert r.returncode == 0 and "English text practice" in out and "\x1b" not in out, r
    assert "Daily averages" in out, out
    # The keys of the line: the English keyboard, every key typed too few times
    # to judge (dots, without colour), the legend.
    assert "English keys: " in out and "│·J·│" in out, out
    assert "[·] under 20 keys" in out, out

    # Every judged key as CSV: the line's keys, right as the screen judged them.
    r = subprocess.run([env.exe, "--progress", "--csv", "--keys", "--progress-db", db],
                       capture_output=True, timeout=10)
    assert r.returncode == 0 and r.stderr == b"", r
    keys = list(csv.DictReader(io.StringIO(r.stdout.decode())))
    assert len(keys) == int(shown["keys"]) + int(shown["errors"]), (len(keys), shown)
    assert sum(k["right"] == "0" for k in keys) == int(shown["errors"]), keys
    assert all(k["language"] == "English" and k["drill"] == "text practice" for k in keys), keys

    # On a terminal of 256 colours the keys are shaded in colour instead.
    t = env.session(args=["--progress", "--progress-db", db])
    assert t.wait_exit() == (0, None)
    pane = t.tmux("capture-pane", "-p", "-e", "-S", "-", "-t", t.target)
    assert "English keys: " in pane and "\x1b[48;5;252m" in pane, pane
    assert "[·] under 20 keys" not in pane, pane


def test_default_place_and_no_progress(env):
    if practice_file(env, "fl1.eng") is None:
        return
    tmp = env.temp_dir(with_data=False)
    xdg = os.path.join(tmp, "xdg")
    db = os.path.join(xdg, "daktilorama", "progress.sqlite")
    _, _, after = practise_first_line(env, [], xdg)
    assert len(rows_in(db)) == 1
    assert len(after) == 1 and after[0].startswith("Today: 1 exercise"), after
    assert stat.S_IMODE(os.stat(os.path.dirname(db)).st_mode) == 0o700
    # Nothing is kept with --no-progress.
    _, _, after = practise_first_line(env, ["--no-progress"], xdg)
    assert len(rows_in(db)) == 1
    assert after == [], after  # nothing kept, nothing said
    r = subprocess.run([env.exe, "--progress"], capture_output=True, timeout=10,
                       env=dict(os.environ, XDG_DATA_HOME=xdg))
    assert r.returncode == 0 and b"1 result," in r.stdout, r


if __name__ == "__main__":
    tmuxlib.main(globals())
