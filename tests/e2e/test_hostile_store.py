"""The progress store and report under attack, end to end with the built
program: a file-size limit while the course records (tmux), and the command
line's cases of --progress against hostile files and environments (the file
cases in full are tests/unit/progress_hostile_test.cpp's table).

- A file-size limit of 4 kB: the result's write fails, the course goes on, the
  note says why and --progress tells it.
- --progress against a FIFO, a link to nothing, a negative schema version, a
  directory named with escape sequences, a note holding them, a foreign table
  full of them and of formulas and impossible figures: it ends at once, its
  bytes hold no control character, the CSV no field a spreadsheet runs.
- COLUMNS=100000, HOME unset with a relative XDG_DATA_HOME.
"""

import csv
import datetime
import io
import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
from test_practice import (DRILL_MARK, END_MARK, MAIN_MENU_MARK, PROMPT_MARK,  # noqa: E402
                           box_line, cells, practice_file, type_in_bursts)

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def controls(data, crlf=False):
    """The control characters (C0 but LF, or CR LF; DEL; C1 as UTF-8 or lone
    bytes) and malformed UTF-8 in `data`, as a list of offsets."""
    found = []
    text = data.decode("utf-8", errors="surrogateescape")
    for i, ch in enumerate(text):
        c = ord(ch)
        line_end = ch == "\n" or (crlf and ch == "\r" and text[i + 1:i + 2] == "\n")
        if (c < 0x20 and not line_end) or 0x7f <= c <= 0x9f or 0xdc80 <= c <= 0xdcff:
            found.append(i)
    return found


def progress(env, args, extra_env=None, timeout=10, command_prefix=()):
    environment = dict(os.environ, TERM="dumb", **(extra_env or {}))
    for name, value in list(environment.items()):
        if value is None:
            del environment[name]
    return subprocess.run(list(command_prefix) + [env.exe, "--progress"] + args,
                          capture_output=True, timeout=timeout, env=environment)


# -- a file-size limit ------------------------------------------------------

def test_a_file_size_limit_fails_the_write_not_the_course(env):
    if practice_file(env, "fl1.eng") is None:
        return
    tmp = env.temp_dir(with_data=False)
    db = os.path.join(tmp, "progress.sqlite")
    # prlimit sets the limit and runs the program in its place (one process).
    s = env.session(exe="prlimit", args=["--fsize=4096", env.exe, "--progress-db", db])
    s.wait_for(MAIN_MENU_MARK)
    s.send_keys("3")
    s.wait_for("י נ ש מ   ט י ר פ ת")
    s.send_keys("6")
    s.wait_for(PROMPT_MARK)
    s.send_keys("1")
    s.wait_for(DRILL_MARK)
    lines = s.wait_until(lambda ls: "▲" in cells(ls, 9, 3, 43), what="the pointer")
    type_in_bursts(s, box_line(lines, 8).strip(" ").encode("ascii"))
    s.wait_for(END_MARK)
    note = db + ".last-error"
    tmuxlib.wait_until(lambda: os.path.exists(note) or s.dead(), 5, "the note of the failed write")
    assert not s.dead(), "the program died at the result: %r" % (s.wait_exit(),)
    with open(note) as f:
        cause = f.read()
    assert "File too large" in cause, cause
    # The course goes on: the next exercise's prompt, then out as usual.
    s.send_keys("Escape")
    s.wait_for("PgDn")
    s.send_keys("End")
    s.wait_for(MAIN_MENU_MARK)
    s.send_keys("9")
    assert s.wait_exit() == (0, None)
    r = progress(env, ["--progress-db", db])
    assert r.returncode == 0 and b"No results yet" in r.stdout, r
    assert b"a result could not be recorded" in r.stderr and b"File too large" in r.stderr, r
    # The report under the same limit still reads, and makes nothing.
    before = sorted(os.listdir(tmp))
    r = progress(env, ["--progress-db", db], command_prefix=["prlimit", "--fsize=4096"])
    assert r.returncode == 0 and b"File too large" in r.stderr, r
    assert sorted(os.listdir(tmp)) == before, (before, os.listdir(tmp))
    print("  4 kB file-size limit: the write failed with %r, the course went on"
          % cause.split("\t")[-1].strip())


# -- the report's command line --------------------------------------------

LOOSE_TABLE = (
    "CREATE TABLE results (id INTEGER PRIMARY KEY, ended_at TEXT NOT NULL,"
    " front_end TEXT NOT NULL, language TEXT NOT NULL, drill TEXT NOT NULL,"
    " level INTEGER NOT NULL, keyboard_row INTEGER, hand TEXT, number INTEGER NOT NULL,"
    " keys INTEGER NOT NULL, errors INTEGER NOT NULL, success_percent REAL NOT NULL,"
    " seconds INTEGER, rate INTEGER)")


def hostile_database(path):
    """The program's columns without its checks, holding escape sequences, C1
    controls, formulas and figures no course produces."""
    con = sqlite3.connect(path)
    con.execute(LOOSE_TABLE)
    rows = [
        ("2026-03-15T09:00:00Z\x1b[2J", "=cmd|' /C calc'!A0", "English\x1b]0;owned\x07",
         "sequence\u009b31m", 1, 3, "@SUM(1+1)*cmd", 1, 30, 2, 1e308, 20, 2147483647),
        ("2026-03-15T09:01:00Z", "+R", "-2+3", "text practice", 2, None, "\tx", 1, 41, 3,
         -1e308, 10 ** 15, 98),
    ]
    con.executemany("INSERT INTO results (ended_at, front_end, language, drill, level,"
                    " keyboard_row, hand, number, keys, errors, success_percent, seconds, rate)"
                    " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", rows)
    con.execute("PRAGMA user_version = 2")
    con.commit()
    con.close()


def test_progress_command_line_cases(env):
    tmp = env.temp_dir(with_data=False)
    fifo = os.path.join(tmp, "fifo.sqlite")
    os.mkfifo(fifo)
    dangling = os.path.join(tmp, "dangling.sqlite")
    os.symlink(os.path.join(tmp, "nowhere.sqlite"), dangling)
    negative = os.path.join(tmp, "negative.sqlite")
    con = sqlite3.connect(negative)
    con.execute("PRAGMA user_version = -7")
    con.close()
    odd_dir = os.path.join(tmp, "a\x1b[31mred\x07")
    os.mkdir(odd_dir)
    hostile = os.path.join(tmp, "hostile.sqlite")
    hostile_database(hostile)
    with open(hostile + ".last-error", "w") as f:
        f.write("2026-03-15T08:00:00Z\tdisk \x1b[5mgone\n")
    # Results of the last days, one of an impossible rate, for the charts.
    many = os.path.join(tmp, "many.sqlite")
    hostile_database(many)
    con = sqlite3.connect(many)
    today = datetime.datetime.now(datetime.timezone.utc).date()
    for back in range(40):
        day = (today - datetime.timedelta(days=back % 10)).isoformat()
        con.execute("INSERT INTO results (ended_at, front_end, language, drill, level,"
                    " keyboard_row, hand, number, keys, errors, success_percent, seconds, rate)"
                    " VALUES (?, 'terminal', 'English', 'sequence', 1, 3, 'R', ?, 30, 2, 93.3,"
                    " 20, ?)", (day + "T09:00:00Z", back, 2147483647 if back == 0 else 90))
    con.commit()
    con.close()

    # (name, arguments, environment, exit code, standard error holds, output holds)
    cases = [
        ("a FIFO", ["--progress-db", fifo], {}, 1,
         [b"not a regular file (a FIFO)"], []),
        ("a link to nothing", ["--progress-db", dangling], {}, 1,
         [b"a symbolic link to a file that does not exist"], []),
        ("a negative schema version", ["--progress-db", negative], {}, 1,
         [b"not a progress database (its schema version is -7)"], []),
        ("a folder named with escapes", ["--progress-db", odd_dir], {}, 1,
         [b"a\\x1b[31mred\\x07: Is a directory"], []),
        ("a hostile table and note", ["--progress-db", hostile], {}, 0,
         [b"disk \\x1b[5mgone"], [b"English\\x1b]0;owned\\x07",
                                    b"2 results hold figures the course cannot produce"]),
        ("a hostile table as CSV", ["--csv", "--progress-db", hostile], {}, 0,
         [b"2 results hold figures the course cannot produce"], [b"'=cmd|"]),
        ("COLUMNS=100000", ["--progress-db", many], {"COLUMNS": "100000"}, 0, [], [b"Daily averages"]),
        ("HOME unset, XDG_DATA_HOME relative", [], {"HOME": None, "XDG_DATA_HOME": "rel/data"}, None,
         [b"XDG_DATA_HOME is not an absolute path and is ignored ('rel/data'); HOME is not set:"
          b" the home folder of the password database, "], []),
    ]
    for name, args, extra, code, err_holds, out_holds in cases:
        t0 = time.monotonic()
        r = progress(env, args, extra_env=extra, timeout=10)
        took = time.monotonic() - t0
        csv_out = "--csv" in args
        assert code is None or r.returncode == code, (name, r)
        for want in err_holds:
            assert want in r.stderr, (name, want, r.stderr)
        for want in out_holds:
            assert want in r.stdout, (name, want, r.stdout[:2000])
        assert not controls(r.stdout, crlf=csv_out), (name, r.stdout[:2000])
        assert not controls(r.stderr), (name, r.stderr)
        assert r.stderr.count(b"\n") <= 2, (name, r.stderr)
        if csv_out:
            for row in csv.reader(io.StringIO(r.stdout.decode())):
                for field in row:
                    assert not field[:1] in ("=", "+", "-", "@", "\t", "\r") or \
                        field.lstrip("-").replace(".", "", 1).isdigit(), (name, field)
                    assert len(field) < 40, (name, field)
        if "COLUMNS" in extra:
            widest = max(len(l) for l in r.stdout.decode().split("\n"))
            assert widest <= 200, (name, widest)
        print("  %s: exit %d in %.2f s: %s" % (name, r.returncode, took,
                                               r.stderr.decode(errors="replace").strip()[:100]))
    # Nothing was made beside any of them.
    left = sorted(n for n in os.listdir(tmp) if n.endswith(("-wal", "-shm")) or n == "nowhere.sqlite")
    assert not left, left


if __name__ == "__main__":
    tmuxlib.main(globals())
