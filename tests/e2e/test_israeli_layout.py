"""Both courses typed in a real terminal (tmux) with the desktop's keyboard in its
Hebrew layout: each key sends what the Israeli layout gives for it (Debian's
xkb-data, symbols/il "basic"), and the course must still see the key.

- The Hebrew course's key-location drill, level 1 (the right hand's home row) and
  then level 3 (every key, its Hebrew legend shown in a box), in one run.
- A Hebrew practice line with its punctuation, the brackets among it, typed as
  it reads (the layout sends the characters of the text).
- The English course's home-row line (fl1.eng), typed on the keys that carry it,
  which in the Hebrew layout send Hebrew letters.

Each ends with 100% and no errors."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import course_states  # noqa: E402
import tmuxlib  # noqa: E402
from test_keydrill import SERIES_END, cells, target_key, trial_number  # noqa: E402
from test_practice import type_in_bursts  # noqa: E402

SYMBOLS = "/usr/share/X11/xkb/symbols"
LEVEL_3_BOX = (52, 21)   # the level-3 drill's legend cell (column, row)

ASCII_KEYSYMS = {
    "space": " ", "exclam": "!", "quotedbl": '"', "numbersign": "#", "dollar": "$",
    "percent": "%", "ampersand": "&", "apostrophe": "'", "parenleft": "(", "parenright": ")",
    "asterisk": "*", "plus": "+", "comma": ",", "minus": "-", "period": ".", "slash": "/",
    "colon": ":", "semicolon": ";", "less": "<", "equal": "=", "greater": ">", "question": "?",
    "at": "@", "bracketleft": "[", "backslash": "\\", "bracketright": "]", "asciicircum": "^",
    "underscore": "_", "grave": "`", "braceleft": "{", "bar": "|", "braceright": "}",
    "asciitilde": "~"}
# X11's names of the Hebrew letters, in the order of U+05D0..U+05EA.
HEBREW_KEYSYMS = ("aleph bet gimel dalet he waw zain chet tet yod finalkaph kaph lamed finalmem "
                  "mem finalnun nun samech ayin finalpe pe finalzade zade qoph resh shin taw").split()


def keysym_char(name):
    if len(name) == 1 and name.isascii():
        return name
    if name in ASCII_KEYSYMS:
        return ASCII_KEYSYMS[name]
    if name.startswith("hebrew_") and name[7:] in HEBREW_KEYSYMS:
        return chr(0x5D0 + HEBREW_KEYSYMS.index(name[7:]))
    return None


def read_layout(name, section="basic"):
    """{key name: (level 1 character, level 2 character)} of a section of an xkb
    symbols file (None for a level it has not, or whose keysym is not one above)."""
    layout, inside = {}, False
    with open(os.path.join(SYMBOLS, name), encoding="utf-8") as f:
        for line in f:
            if not inside:
                inside = 'xkb_symbols "%s"' % section in line
                continue
            if line.startswith("};"):
                break
            if "key <" not in line or "[" not in line:
                continue
            key = line.split("key <", 1)[1].split(">", 1)[0]
            syms = line.split("[", 1)[1].split("]", 1)[0].replace(",", " ").split()
            layout[key] = tuple(keysym_char(s) for s in (syms + [None, None])[:2])
    return layout


class IsraeliKeyboard:
    """What the Israeli layout sends for a key, by the US character on that key or
    by the character the layout itself has there."""

    def __init__(self):
        self.il, self.us = read_layout("il"), read_layout("us")

    def _find(self, layout, ch):
        for key, chars in layout.items():
            for level, c in enumerate(chars):
                if c == ch and key in self.il:
                    return key, level
        raise AssertionError("no key gives %r" % ch)

    def on_us_key(self, ch):
        """What the key that a US keyboard has `ch` on sends (with the same Shift)."""
        if ch == " ":
            return " "
        key, level = self._find(self.us, ch)
        return self.il[key][level]

    def of_text(self, ch):
        """What the key that carries `ch` in the Israeli layout sends: `ch`."""
        if ch == " ":
            return " "
        key, level = self._find(self.il, ch)
        return self.il[key][level]


def israeli_keyboard():
    if not (os.path.isfile(os.path.join(SYMBOLS, "il")) and
            os.path.isfile(os.path.join(SYMBOLS, "us"))):
        tmuxlib.skip("no xkb symbols in %s (apt-get install xkb-data)" % SYMBOLS)
        return None
    return IsraeliKeyboard()


def send_typed(s, text):
    """Types `text` as the terminal sends it: with send-keys -l, except ";", which
    tmux would take for its command separator at the end of an argument."""
    for k, part in enumerate(text.split(";")):
        if k:
            s.send_bytes(b";")
        if part:
            s.send_text(part)


def series_of_twenty(s, key_of_trial, shown=lambda lines: True):
    """Answers twenty trials of a key-location series, each with the key that
    key_of_trial(screen lines) says once shown(screen lines) holds; returns the
    screen at the series' end."""
    for n in range(1, 21):
        lines = s.wait_until(lambda ls: trial_number(ls) == str(n) and shown(ls),
                             what="trial %d" % n)
        send_typed(s, key_of_trial(lines))
    lines = s.wait_for(SERIES_END)
    assert cells(lines, 7, 58, 7) == " 100%  ", "\n".join(lines)   # success
    assert cells(lines, 7, 66, 8) == "    0   ", "\n".join(lines)   # errors
    return lines


def leave_drill(s):
    """Esc at the next-series prompt, End at the drill prompt: the main menu."""
    s.send_keys("Escape")
    s.wait_for(course_states.DRILL_PROMPT)
    s.send_keys("End")
    s.wait_until(course_states.at_main_menu, what="the main menu")


def test_hebrew_key_location_levels_one_and_three(env):
    kb = israeli_keyboard()
    if kb is None:
        return
    with env.session() as s:
        s.wait_until(course_states.at_main_menu, what="the main menu")
        s.send_keys("2")                                    # Hebrew practice
        s.wait_for(course_states.LANGUAGE_MENU)
        s.send_keys("1")                                    # key location, level 1
        s.wait_for(course_states.PAGE_PROMPT)
        s.send_keys("NPage")
        s.wait_for(course_states.KEY_DRILL)
        # The highlighted frame's key, as the Hebrew layout sends it (the key of
        # H sends י, that of ; sends ף).
        series_of_twenty(s, lambda lines: kb.on_us_key(target_key(s)))
        leave_drill(s)

        s.send_keys("2")
        s.wait_for(course_states.LANGUAGE_MENU)
        s.send_keys("3")                                    # key location, level 3
        s.wait_for(course_states.PAGE_PROMPT)
        s.send_keys("NPage")
        s.wait_for(course_states.KEY_DRILL)
        legends = []

        def legend(lines):
            return cells(lines, LEVEL_3_BOX[1], LEVEL_3_BOX[0], 1)

        def key(lines):
            legends.append(legend(lines))
            return kb.of_text(legends[-1])

        # The legend blinks: it is read in the phase that shows it.
        series_of_twenty(s, key, shown=lambda lines: legend(lines) != " ")
        print("  level 3 legends: %s" % "".join(legends), flush=True)
        leave_drill(s)
        s.send_keys("9")
        assert s.wait_exit() == (0, None)


def practice_run(env, menu_key, typed, cwd=None):
    """Text practice of file 1 in the course of `menu_key`, its first line typed
    as `typed` (the characters the terminal gets); returns the results row."""
    s = env.session(cwd=cwd)
    s.wait_until(course_states.at_main_menu, what="the main menu")
    s.send_keys(menu_key)
    s.wait_for(course_states.LANGUAGE_MENU)
    s.send_keys("6")
    s.wait_for(course_states.PRACTICE_PROMPT)
    s.send_keys("1")
    s.wait_until(lambda ls: "▲" in cells(ls, 9, 3, 43), what="the pointer")
    type_in_bursts(s, typed, send=lambda part: send_typed(s, part))
    lines = s.wait_for(":סמ לוגרת םויס")                    # "end of exercise no."
    row = {"percent": cells(lines, 9, 60, 6).strip(), "errors": cells(lines, 9, 67, 6).strip(),
           "keys": cells(lines, 9, 74, 5).strip()}
    s.send_keys("Escape")
    s.wait_for(course_states.DRILL_PROMPT)
    s.send_keys("End")
    s.wait_until(course_states.at_main_menu, what="the main menu")
    s.send_keys("9")
    assert s.wait_exit() == (0, None)
    return row


# Every sign whose place differs in the Hebrew layout, the mirrored brackets
# among them, and some that do not (? and the space), in a Hebrew line.
HEBREW_LINE = "כן, לא? (אולי) [ו/או]; 'כך' {א} <ב>."


def test_hebrew_practice_line_with_its_punctuation(env):
    kb = israeli_keyboard()
    if kb is None:
        return
    cwd = env.temp_dir()
    with open(os.path.join(cwd, "fl1.heb"), "w", encoding="utf-8") as f:
        f.write(HEBREW_LINE + "\n")
    typed = "".join(kb.of_text(c) for c in HEBREW_LINE)
    row = practice_run(env, "2", typed, cwd=cwd)
    assert row == {"percent": "100%", "errors": "0", "keys": str(len(HEBREW_LINE))}, row


def test_english_home_row_line(env):
    kb = israeli_keyboard()
    if kb is None:
        return
    path = os.path.join(env.data or "", "fl1.eng")
    if not os.path.isfile(path):
        tmuxlib.skip("fl1.eng is not in the data folder %s" % env.data)
        return
    with open(path, "rb") as f:
        line = f.read().split(b"\r")[0][:41].decode("ascii").strip(" ")
    typed = "".join(kb.on_us_key(c) for c in line)
    assert any("\u05d0" <= c <= "\u05ea" for c in typed), typed
    row = practice_run(env, "3", typed)
    assert row == {"percent": "100%", "errors": "0", "keys": str(len(line))}, row


if __name__ == "__main__":
    tmuxlib.main(globals())
