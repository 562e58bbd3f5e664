"""Key storms: thousands of random keys and escape sequences sent to the program
in tmux at the menus, a text page, both drills, the calibration and the
practice-file prompt. The program must stay alive, keep drawing inside its 80x25
screen (the window is 100x32; the cells beyond column 80 and row 25 must stay
blank and unchanged), and afterwards still answer: back to a menu and out with 9,
exit code 0.

Most of a storm is sequences that the key decoder consumes and ignores (mouse
reports, focus events, terminal replies, unknown keys), which cost the program
nothing; the keys that reach the course are few, since every key a menu refuses
sounds for 100 ms and every wrong key in a drill for 400 ms. The practice-file
prompt ignores every key but a digit without a tone, so there a flood of
thousands of typed keys is cheap. Never in a storm: Ctrl-C (it stops the
program) and the digit 9 (it ends the program at a menu), in no form, since a
sequence cut apart by a slow read turns into its bytes as keys.

DK_STORM_SEED=<n> changes the random seed (printed on failure).
"""

import os
import random
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import course_states as cs  # noqa: E402
import tmuxlib  # noqa: E402

WIDTH, HEIGHT = 100, 32
SEED = int(os.environ.get("DK_STORM_SEED", "862"))
# A deliberate pause after each batch, longer than the decoder's Esc timeout: a
# sequence never runs on into the next batch.
SILENCE_S = 0.08

DIGITS = "012345678"  # never 9
HEBREW = "אבגדהוזחטיכלמנסעפצקרשתםןץףך"
# No "y": after an Esc and "O" (Alt-O, or a half sequence read together with what
# follows when the program reads late) it would make the keypad's 9.
LATIN = "abcdefghijklmnopqrstuvwxzABCDEFGHIJKLMNOPQRSTUVWXYZ"


def num(rng, lo, hi):
    """A decimal number without the digit 9."""
    while True:
        n = str(rng.randint(lo, hi))
        if "9" not in n:
            return n.encode()


# -- sequences the decoder consumes without giving a key -------------------

def mouse_x10(rng):
    raw = [b for b in range(0x20, 0x100) if b != 0x39]
    return b"\x1b[M" + bytes(rng.choice(raw) for _ in range(3))


def mouse_sgr(rng):
    return b"\x1b[<" + num(rng, 0, 88) + b";" + num(rng, 1, 300) + b";" + num(rng, 1, 80) + rng.choice([b"M", b"m"])


def mouse_urxvt(rng):
    return b"\x1b[" + num(rng, 32, 88) + b";" + num(rng, 1, 200) + b";" + num(rng, 1, 80) + b"M"


def focus(rng):
    return rng.choice([b"\x1b[I", b"\x1b[O"])


def position_report(rng):
    return b"\x1b[" + num(rng, 2, 80) + b";" + num(rng, 1, 200) + b"R"


def terminal_reply(rng):
    return rng.choice([b"\x1b[?64;1;2;6;22c", b"\x1b[>41;370;0c", b"\x1b[?1;2c", b"\x1b[?2004;1$y"])


def unknown_key(rng):
    return rng.choice([b"\x1b[" + num(rng, 25, 88) + b"~", b"\x1b[200~", b"\x1b[201~", b"\x1b[E", b"\x1bOE",
                       b"\x1b[G", b"\x1b[" + num(rng, 100, 800) + b";5u"])


def overlong(rng):
    return b"\x1b[" + b";".join(num(rng, 0, 88) for _ in range(rng.randint(20, 40))) + b"~"


IGNORED = [mouse_x10, mouse_sgr, mouse_urxvt, focus, position_report, terminal_reply, unknown_key, overlong]


# -- keys: (bytes, whether silence must follow) -----------------------------

KEY_SEQUENCES = [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1bOA", b"\x1b[H", b"\x1b[F", b"\x1b[5~",
                 b"\x1b[6~", b"\x1b[2~", b"\x1b[3~", b"\x1b[1~", b"\x1b[4~", b"\x1bOP", b"\x1bOQ", b"\x1b[15~",
                 b"\x1b[24~", b"\x1b[1;5A", b"\x1b[6;2~", b"\x1b[Z", b"\x1b[[A", b"\x1bOp", b"\x1bOM"]


def key(rng, esc_percent):
    """One key or a few; esc_percent of them lead with an Esc (a lone Esc, a half
    sequence, Alt and a letter), which leaves a drill."""
    if rng.randrange(100) < esc_percent:
        kind = rng.choice([6, 7, 9])
    else:
        kind = rng.choice([0, 1, 2, 3, 4, 5, 8])
    if kind == 0:
        return rng.choice(LATIN).encode(), False
    if kind == 1:
        return rng.choice(DIGITS).encode(), False
    if kind == 2:
        return rng.choice(HEBREW).encode(), False
    if kind == 3:
        return rng.choice([b"\r", b"\n", b" ", b"\t", b"\x7f", b"\x08", b"\x00"]), False
    if kind == 4:
        return rng.choice(KEY_SEQUENCES), False
    if kind == 5:
        return rng.choice([b"\xff", b"\xc3(", b"\x80", b"\xe2\x82", b"\xed\xa0\x80", b"\xc0\xaf"]), False
    if kind == 6:
        return b"\x1b", True  # a lone Esc
    if kind == 7:
        return rng.choice([b"\x1b[", b"\x1bO", b"\x1b[1;", b"\x1b[[", b"\x1b[M "]), True  # half sequences
    if kind == 8:
        return rng.choice([b"\xd7", b"\xe2\x82", b"\xf0\x9f"]), True  # UTF-8 cut off by silence
    return b"\x1b" + rng.choice(LATIN).encode(), False  # Alt and a letter


def storm(rng, n_ignored, n_keys, esc_percent=20):
    """Batches of bytes, each to be sent at once and followed by a pause."""
    events = [None] * n_keys + [rng.choice(IGNORED) for _ in range(n_ignored)]
    rng.shuffle(events)
    batches, batch = [], b""
    for e in events:
        if e is None:
            data, silence = key(rng, esc_percent)
            batch += data
            if silence:
                batches.append(batch)
                batch = b""
        else:
            batch += e(rng)
        if len(batch) > 4000:
            batches.append(batch)
            batch = b""
    if batch:
        batches.append(batch)
    for b in batches:
        assert b"\x03" not in b and b"9" not in b, b
    return batches


def flood(rng, n):
    """Typed keys without a digit anywhere (a digit would choose a file): letters,
    Hebrew, controls, bad UTF-8, cursor keys and mouse reports."""
    raw = [b for b in range(0x20, 0x100) if not 0x30 <= b <= 0x39]
    out = []
    while len(out) < n:
        k = rng.randrange(8)
        if k < 4:
            out.append(rng.choice(LATIN).encode())
        elif k < 6:
            out.append(rng.choice(HEBREW).encode())
        elif k == 6:
            out.append(rng.choice([b"\r", b"\x07", b"\x08", b"\n", b"\x00", b"\xff", b"\x1b[A", b"\x1bOB",
                                   b"\x1b[H", b"\x1b[I"]))
        else:
            out.append(b"\x1b[M" + bytes(rng.choice(raw) for _ in range(3)))
    data = b"".join(out)
    assert b"\x03" not in data and not any(0x30 <= c <= 0x39 for c in data)
    return [data[i:i + 4000] for i in range(0, len(data), 4000)]


# -- the screen outside the course's 80x25 ---------------------------------

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def _apply_sgr(state, params):
    fg, bg, flags = state
    ps = params.replace(":", ";").split(";")
    i = 0
    while i < len(ps):
        p = int(ps[i]) if ps[i] else 0
        if p == 0:
            fg, bg, flags = None, None, frozenset()
        elif p in (38, 48):
            n = 3 if i + 1 < len(ps) and ps[i + 1] == "5" else 5
            colour = ";".join(ps[i + 1:i + n])
            if p == 38:
                fg = colour
            else:
                bg = colour
            i += n - 1
        elif 30 <= p <= 37 or 90 <= p <= 97:
            fg = p
        elif p == 39:
            fg = None
        elif 40 <= p <= 47 or 100 <= p <= 107:
            bg = p
        elif p == 49:
            bg = None
        elif p == 22:
            flags = flags - {1, 2}
        elif 21 <= p <= 29:
            flags = flags - {p - 20}
        else:
            flags = flags | {p}
        i += 1
    return fg, bg, flags


def outside_cells(s):
    """The cells beyond column 80 and row 25, each (character, attributes)."""
    out = s.tmux("capture-pane", "-p", "-e", "-N", "-t", s.target)
    state = (None, None, frozenset())
    cells = []
    lines = out.split("\n")[:HEIGHT]
    lines += [""] * (HEIGHT - len(lines))
    for row, line in enumerate(lines):
        col, i = 0, 0
        while i < len(line):
            m = SGR.match(line, i)
            if m:
                state = _apply_sgr(state, m.group(1))
                i = m.end()
                continue
            if row >= 25 or col >= 80:
                cells.append((row + 1, col + 1, line[i], state))
            col += 1
            i += 1
        # Cells tmux leaves out were never written: blank, in no colour.
        for c in range(max(col, 0 if row >= 25 else 80), WIDTH):
            cells.append((row + 1, c + 1, " ", (None, None, frozenset())))
    return cells


class Watch:
    """The outside of the screen as first seen, checked again after each batch."""

    def __init__(self, s):
        self.s = s
        self.first = outside_cells(s)
        assert len(self.first) == WIDTH * HEIGHT - 80 * 25, len(self.first)
        assert all(c[2] == " " for c in self.first), [c for c in self.first if c[2] != " "][:5]

    def check(self, where):
        now = outside_cells(self.s)
        if now != self.first:
            changed = [b for a, b in zip(self.first, now) if a != b][:5]
            raise AssertionError("%s: the program wrote outside its 80x25 screen: %s\n%s"
                                 % (where, changed, self.s.screen()))


def send(s, data):
    fd, path = tempfile.mkstemp(prefix="dk-storm-")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    try:
        s.tmux("load-buffer", "-b", "storm", path)
        s.tmux("paste-buffer", "-r", "-d", "-b", "storm", "-t", s.target)
    finally:
        os.unlink(path)


def run_storm(env, state, batches_of):
    rng = random.Random("%d %s" % (SEED, state))
    s = env.session(width=WIDTH, height=HEIGHT)
    try:
        s.wait_until(cs.at_main_menu, what="the main menu")
        watch = Watch(s)
        cs.go(s, state)
        t0 = time.monotonic()
        batches = batches_of(rng)
        for n, batch in enumerate(batches):
            send(s, batch)
            time.sleep(SILENCE_S)
            # Still alive: a check, not a wait (an end would show here or in the
            # way out after the storm).
            assert not s.dead(), "%s: the program ended during the storm (batch %d of %d, seed %d):\n%s" % (
                state, n + 1, len(batches), SEED, "\n".join(s.lines(history=True)))
            if n % 5 == 0:
                watch.check("%s, batch %d" % (state, n + 1))
        sent = sum(len(b) for b in batches)
        t1 = time.monotonic()
        watch.check("%s, after the storm" % state)
        status = cs.back_to_menu_and_out(s)
        assert status == (0, None), "%s: ended with %s after the storm (seed %d)" % (state, status, SEED)
        print("  %s: %d bytes in %d batches, %.1f s, back and out in %.1f s"
              % (state, sent, len(batches), t1 - t0, time.monotonic() - t1))
    except AssertionError as e:
        raise AssertionError("%s (DK_STORM_SEED=%d)" % (e, SEED)) from None
    finally:
        s.close()


def test_storm_at_the_menus(env):
    run_storm(env, "main menu", lambda rng: storm(rng, 3000, 40))
    run_storm(env, "language menu", lambda rng: storm(rng, 1500, 30))


def test_storm_at_a_text_page(env):
    run_storm(env, "text page", lambda rng: storm(rng, 3000, 30))


def test_storm_in_the_key_location_drill(env):
    # Few Escs, so that most keys are judged inside the drill.
    run_storm(env, "key-location drill", lambda rng: storm(rng, 3000, 40, esc_percent=3))


def test_storm_in_the_sequence_drill(env):
    run_storm(env, "sequence drill", lambda rng: storm(rng, 3000, 40, esc_percent=3))


def test_storm_in_the_calibration(env):
    run_storm(env, "calibration", lambda rng: storm(rng, 1500, 20))


def test_flood_at_the_practice_file_prompt(env):
    # Thousands of keys typed ahead in a few big writes; the prompt shows each one
    # and waits on.
    run_storm(env, "practice-file prompt", lambda rng: flood(rng, 12000))


if __name__ == "__main__":
    tmuxlib.main(globals())
