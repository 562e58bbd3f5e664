"""--weak-keys in a real terminal (tmux): on a progress database whose recorded keys
make two Hebrew keys weak, the drill shows the sequence drill's screen titled with
the keys in play, every run of its sequence holding the weakest key; the sequence
typed off the screen leaves a 'weak keys' result in the database, and Esc ends the
program with exit code 0. With too few keys recorded it prints one line and ends."""

import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import keystrokes  # noqa: E402
import tmuxlib  # noqa: E402
from test_practice import END_MARK, HEBREW_KEYS, box_line, cells, type_in_bursts  # noqa: E402

TITLE_TEXT = "  :םישלח םישקמ"  # "weak keys:", screen order
HEBREW_LETTERS = "/'קראטוןםפשדגכעיחלךףזסבהנמצתץ."  # keys 11 to 40
ENGLISH_LETTERS = "QWERTYUIOPASDFGHJKL;ZXCVBNM,./"

# The progress database of schema 3, as the program makes it.
SCHEMA = """
CREATE TABLE results (
 id INTEGER PRIMARY KEY, ended_at TEXT NOT NULL, front_end TEXT NOT NULL,
 language TEXT NOT NULL CHECK (language IN ('English', 'Hebrew')),
 drill TEXT NOT NULL
  CHECK (drill IN ('key location', 'sequence', 'text practice', 'weak keys')),
 level INTEGER NOT NULL, keyboard_row INTEGER, hand TEXT CHECK (hand IN ('R', 'L')),
 number INTEGER NOT NULL, keys INTEGER NOT NULL, errors INTEGER NOT NULL,
 success_percent REAL NOT NULL, seconds INTEGER, rate INTEGER);
CREATE INDEX results_by_end ON results (ended_at);
CREATE TABLE result_keys (result_id INTEGER PRIMARY KEY REFERENCES results(id),
 keys BLOB NOT NULL);
PRAGMA user_version = 3;
"""


def cp862(ch):
    """The code page 862 byte of a Hebrew letter or an ASCII character."""
    return 0x80 + ord(ch) - 0x5D0 if "\u05d0" <= ch <= "\u05ea" else ord(ch)


def keystroke(key, ch, ms, right=True):
    """The stored bytes of one key typed for itself (or wrong)."""
    typed_key, typed_ch = (key, cp862(ch)) if right else (0, ord("#"))
    return keystrokes.encode_key(key, cp862(ch), typed_key, typed_ch, right, ms)


def make_db(path, language, per_key, exercises=1, ended_at="2027-01-01T10:00:00Z"):
    """A database with `exercises` sequence results in `language`, each with the keys
    of `per_key` (key number -> (times, ms)) typed right."""
    letters = ENGLISH_LETTERS if language == "English" else HEBREW_LETTERS
    con = sqlite3.connect(path)
    con.executescript(SCHEMA)
    for n in range(exercises):
        blob = b""
        count = 0
        for key, (times, ms) in per_key.items():
            for _ in range(times):
                blob += keystroke(key, letters[key - 11], ms)
                count += 1
        cur = con.execute(
            "INSERT INTO results (ended_at, front_end, language, drill, level, number, keys,"
            " errors, success_percent, seconds, rate) VALUES (?, 'terminal', ?, 'sequence', 2,"
            " ?, ?, 0, 100.0, 60, ?)", (ended_at, language, n + 1, count, count))
        con.execute("INSERT INTO result_keys (result_id, keys) VALUES (?, ?)",
                    (cur.lastrowid, blob))
    con.commit()
    con.close()


def weak_rows(db):
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        return con.execute("SELECT language, level, keys, errors FROM results"
                           " WHERE drill = 'weak keys' ORDER BY id").fetchall()
    finally:
        con.close()


# Key numbers: ש on A (21), ג on D (23), and the other keys of the rows.
SHIN, GIMEL = 21, 23
STRONG_MS = 300  # 200 keys a minute
FIXTURE = {k: (25, STRONG_MS) for k in range(11, 41)}
FIXTURE[SHIN] = (25, 1500)   # 40 keys a minute: the weakest
FIXTURE[GIMEL] = (25, 1000)  # 60 keys a minute: weak


def test_drill_titled_with_the_keys_in_play_records_weak_key_results(env):
    tmp = env.temp_dir(with_data=False)
    db = os.path.join(tmp, "progress.sqlite")
    make_db(db, "Hebrew", FIXTURE)
    s = env.session(args=["--weak-keys", "--progress-db", db])
    lines = s.wait_for(TITLE_TEXT)
    # Two weak keys, ש the weakest, and the home-row letters on F (כ) and J (ח);
    # Hebrew reads from the right, so the weakest stands next to the text.
    title = cells(lines, 3, 3, 43)
    assert title.endswith("ח כ ג ש" + TITLE_TEXT), title
    lines = s.wait_until(lambda ls: "▲" in cells(ls, 9, 3, 43), what="the pointer")
    seq = box_line(lines, 8).strip(" ")
    assert 21 <= len(seq) <= 40, seq
    # Screen order: the runs read from the right, each holding ש.
    for run in seq.split(" "):
        assert "ש" in run, (run, seq)
        assert len(set(run)) > 1, (run, seq)
    typed = "".join(HEBREW_KEYS[c] if c in HEBREW_KEYS else c for c in reversed(seq))
    type_in_bursts(s, typed.encode("ascii"))
    lines = s.wait_for(END_MARK)
    assert set(box_line(lines, 8).strip(" ")) == {"▓"}, "\n".join(lines)
    assert cells(lines, 9, 74, 5).strip() == str(len(seq)), "\n".join(lines)
    assert cells(lines, 9, 67, 6).strip() == "0", "\n".join(lines)
    s.wait_until(lambda ls: weak_rows(db), what="the weak-key result in the database")
    assert weak_rows(db) == [("Hebrew", 0, len(seq), 0)], weak_rows(db)
    # Its keys feed the key model: one right key a character, ש among them.
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        (blob,), = con.execute("SELECT result_keys.keys FROM result_keys JOIN results ON results.id ="
                               " result_keys.result_id WHERE drill = 'weak keys'").fetchall()
    finally:
        con.close()
    strokes = keystrokes.decode_keys(blob)
    assert len(strokes) == len(seq) and all(k[4] == 1 for k in strokes), strokes
    assert sum(k[0] == SHIN for k in strokes) >= len(seq.split(" ")), strokes
    s.send_keys("Escape")
    assert s.wait_exit() == (0, None)


def test_english_drill_on_the_latest_language(env):
    tmp = env.temp_dir(with_data=False)
    db = os.path.join(tmp, "progress.sqlite")
    make_db(db, "English", {k: (30, STRONG_MS if k != 11 else 1800) for k in range(11, 41)})
    s = env.session(args=["--weak-keys", "--progress-db", db])
    lines = s.wait_for(TITLE_TEXT)
    # Q, then the home-row letters F, J and D.
    assert cells(lines, 3, 3, 43).endswith("Q F J D" + TITLE_TEXT), cells(lines, 3, 3, 43)
    lines = s.wait_until(lambda ls: "▲" in cells(ls, 9, 3, 43), what="the pointer")
    seq = box_line(lines, 8).strip(" ")
    assert all("q" in run.lower() for run in seq.split(" ")), seq
    s.send_keys("Escape")
    assert s.wait_exit() == (0, None)
    assert weak_rows(db) == []


def test_too_little_data_says_which_drills_to_do_first(env):
    tmp = env.temp_dir(with_data=False)
    few = os.path.join(tmp, "few.sqlite")
    make_db(few, "Hebrew", {k: (19, STRONG_MS) for k in range(11, 41)})
    rich = os.path.join(tmp, "rich.sqlite")
    make_db(rich, "Hebrew", FIXTURE)
    cases = [
        (["--progress-db", os.path.join(tmp, "none.sqlite")], "Hebrew"),
        (["--progress-db", few], "Hebrew"),
        # Enough Hebrew keys, none in English.
        (["--progress-db", rich, "--english"], "English"),
    ]
    for args, language in cases:
        r = subprocess.run([env.exe, "--weak-keys"] + args, capture_output=True, timeout=10,
                           stdin=subprocess.DEVNULL)
        out = r.stdout.decode()
        assert r.returncode == 0 and r.stderr == b"", (args, r)
        assert out.count("\n") == 1 and out.endswith("\n"), (args, out)
        assert ("the %s course" % language) in out, (args, out)
        assert "key-location and sequence drills first" in out, (args, out)
    assert not os.path.exists(os.path.join(tmp, "none.sqlite")), "the database was made"


if __name__ == "__main__":
    tmuxlib.main(globals())
