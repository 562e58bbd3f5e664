"""--window --weak-keys on a private Xvfb server: the weak-key drill in the desktop
window, titled with the keys in play; its sequence typed with physical keys leaves a
'weak keys' result from the window, and Esc ends the program with exit code 0."""

import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwinlib  # noqa: E402
from test_practice import END_MARK, HEBREW_KEYS  # noqa: E402
from test_weak_keys import FIXTURE, TITLE_TEXT, make_db  # noqa: E402

# xdotool's names of the keys that type signs.
X_KEYS = {";": "semicolon", ",": "comma", ".": "period", "/": "slash", "'": "apostrophe",
          "`": "grave", " ": "space"}


def test_window_drill_records_its_results(env):
    tmp = env.temp_dir(with_data=False)
    db = os.path.join(tmp, "progress.sqlite")
    make_db(db, "Hebrew", FIXTURE)
    w = env.window(args=["--window", "--weak-keys", "--progress-db", db])
    lines = w.wait_for(TITLE_TEXT)
    assert lines[2][2:45].endswith("ח כ ג ש" + TITLE_TEXT), lines[2]
    lines = w.wait_until(lambda cs: "▲" in xwinlib.cells_text(cs)[8][2:45], what="the pointer")
    seq = xwinlib.cells_text(lines)[7][2:45].strip(" ")
    assert seq and all("ש" in run for run in seq.split(" ")), seq
    for c in reversed(seq):
        k = HEBREW_KEYS.get(c, c)
        w.key(X_KEYS.get(k, k))
    lines = w.wait_for(END_MARK)
    assert lines[8][73:78].strip() == str(len(seq)), "\n".join(lines)
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        rows = con.execute("SELECT drill, language, keys, front_end FROM results"
                           " WHERE drill = 'weak keys'").fetchall()
    finally:
        con.close()
    assert rows == [("weak keys", "Hebrew", len(seq), "window")], rows
    w.key("Escape")
    rc = w.wait_exit()
    assert rc == (0, None), (rc, w.stderr())


if __name__ == "__main__":
    xwinlib.main(globals())
