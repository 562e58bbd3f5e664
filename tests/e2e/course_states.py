"""Where a learner can be in the course, how the end-to-end tests get there from
the main menu, and how they get back from anywhere.

The marks are screen texts as tmux shows them (visual order, left to right).
"""

import time

MAIN_MENU = "Daktilorama"
MAIN_MENU_ENTRY = "תרוויע הדלקהל אובמ .1"   # entry 1 of the main menu's box
LANGUAGE_MENU = "י נ ש מ   ט י ר פ ת"
PAGE_PROMPT = "אבה ףדל - PgDn"
DRILL_PROMPT = "ליגרתה לע הרזחל PgUp"
KEY_DRILL = "...בהבהמה שקמה לע שקה"
SEQUENCE_DRILL = ":תויתואה םע ףצר לוגרת"
CALIBRATION = "הקידבה"
PRACTICE_PROMPT = "(0-9):ליגרת רפסמ שקה"


def has(lines, text):
    return any(text in l for l in lines)


def at_main_menu(lines):
    return has(lines, MAIN_MENU) and has(lines, MAIN_MENU_ENTRY) and not has(lines, LANGUAGE_MENU)


def at_language_menu(lines):
    return has(lines, MAIN_MENU) and has(lines, LANGUAGE_MENU)


def at_a_menu(lines):
    return at_main_menu(lines) or at_language_menu(lines)


def _menu_then(s, *steps):
    """From the main menu: each step is (keys to send, mark to wait for)."""
    s.wait_until(at_main_menu, what="the main menu")
    for keys, mark in steps:
        s.send_keys(*keys)
        s.wait_for(mark)


# Each state: how to reach it from the main menu, waiting until it shows.
STATES = {
    "main menu": lambda s: _menu_then(s),
    "language menu": lambda s: _menu_then(s, (["2"], LANGUAGE_MENU)),
    "text page": lambda s: _menu_then(s, (["1"], PAGE_PROMPT)),
    "key-location drill": lambda s: _menu_then(s, (["3"], LANGUAGE_MENU), (["1"], PAGE_PROMPT),
                                               (["NPage"], KEY_DRILL)),
    "sequence drill": lambda s: _menu_then(s, (["2"], LANGUAGE_MENU), (["4"], PAGE_PROMPT),
                                           (["NPage"], SEQUENCE_DRILL)),
    "calibration": lambda s: _menu_then(s, (["4"], CALIBRATION)),
    "practice-file prompt": lambda s: _menu_then(s, (["3"], LANGUAGE_MENU), (["6"], PRACTICE_PROMPT)),
}


def go(s, state):
    STATES[state](s)


def back_to_menu_and_out(s, timeout=90.0):
    """From wherever the program is, back to a menu and out with 9; returns the
    exit (code, signal).

    Esc leaves both drills, their prompts and every text page prompt, and the
    menus refuse it; the calibration takes three keys of any kind; the
    practice-file prompt waits for a digit, and 0 (the tenth file) is refused by
    the menus and harmless everywhere else. Keys typed ahead do no harm either:
    two Escs read together are still Esc. 9 is sent only at a menu; if keys still
    queued take the program elsewhere first, the loop goes on.
    """
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if s.dead():
            return s.wait_exit()
        lines = s.lines()
        if at_a_menu(lines):
            s.send_keys("9")
            # The menu gone or the program ended; if neither comes, 9 again.
            left = time.monotonic() + 15
            while time.monotonic() < left and not s.dead() and at_a_menu(s.lines()):
                time.sleep(0.05)
            continue
        s.send_keys("0" if has(lines, PRACTICE_PROMPT) else "Escape")
        # A pause before the screen is looked at again, not a wait for a result:
        # where one key is not enough (the calibration's three), the loop sends
        # more.
        time.sleep(0.3)
    raise AssertionError("the program did not get back to a menu in %.0f s; screen:\n%s"
                         % (timeout, s.screen()))
