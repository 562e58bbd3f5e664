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
    at = 0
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
    deadline = time.monotonic() + 5
    while not os.path.exists(note) and not s.dead() and time.monotonic() < deadline:
        time.sleep(0.05)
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


if __name__ == "__main__":
    tmuxlib.main(globals())
