#!/usr/bin/env python3
"""A scripted course run of the built program in tmux: the menus, three text
pages, a whole key-location series (level 2, each target read off the screen and
typed right), a sequence exercise and a text-practice exercise typed character
by character from the pointer, the clock calibration, and out with 9.

    scripts/course_run.py --exe build/daktilorama --data build/data [--wrap CMD...]

--wrap runs the program under another program (valgrind and its options); the
run's exit status is that of the wrapper. --rss prints the program's peak
resident memory (VmHWM, with the resident and proportional set sizes) just before it leaves. --slow multiplies every timeout.
Exit code 0 when the run went through and the program ended with code 0.
"""

import argparse
import os
import sys
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tests", "e2e"))
import course_states as cs  # noqa: E402
import tmuxlib  # noqa: E402

POINTER = "▲"
SERIES_PROMPT = "אבה ליגרתה תליחתל ENTER"   # key-location drill, after a series
EXERCISE_PROMPT = "אבה ליגרתה תליחתל ENTER"  # sequence drill, after an exercise
TEXT_383 = "תרוויע הדלקה תונורקע .2"  # the heading of the second page


class Run:
    def __init__(self, s, slow):
        self.s = s
        self.timeout = 10.0 * slow

    def wait(self, predicate, what):
        return self.s.wait_until(predicate, timeout=self.timeout, what=what)

    def wait_for(self, text):
        return self.s.wait_for(text, timeout=self.timeout)

    def menu(self):
        self.wait(cs.at_main_menu, "the main menu")

    def key(self, *keys):
        self.s.send_keys(*keys)

    def char(self, ch):
        self.s.send_bytes(ch.encode("utf-8"))

    # -- the parts of the run ---------------------------------------------

    def text_pages(self):
        self.menu()
        self.key("1")
        self.wait_for(cs.PAGE_PROMPT)
        self.key("NPage")
        self.wait_for(TEXT_383)
        self.key("End")
        self.menu()

    def key_location_series(self):
        # Level 2 (language menu 2, English): the target's legend stands in the
        # box at column 52 of row 21; the trial number at (3,3).
        self.menu()
        self.key("3")
        self.wait_for(cs.LANGUAGE_MENU)
        self.key("2")
        self.wait_for(cs.PAGE_PROMPT)
        self.key("NPage")
        self.wait_for(cs.KEY_DRILL)
        # From trial 2 on the trial number blinks, and so does the legend: a cell
        # may read blank for a moment, so each wait is for the text itself.
        for trial in range(1, 21):
            lines = self.wait(lambda ls: len(ls) > 20 and ls[2][2:5].strip() == str(trial)
                              and len(ls[20]) > 51 and ls[20][51] != " ", "trial %d" % trial)
            self.char(lines[20][51])
            if trial < 20:
                self.wait(lambda ls: ls[2][2:5].strip() == str(trial + 1), "trial %d" % (trial + 1))
        lines = self.wait(lambda ls: cs.has(ls, SERIES_PROMPT), "the end of the series")
        assert lines[6][69:71].strip() == "0", "errors of the series: %r" % lines[6][58:]
        self.key("Escape")
        self.wait_for(cs.DRILL_PROMPT)
        self.key("End")
        self.menu()

    def type_exercise(self, row):
        """Types the sequence on `row` (1-based) from its pointer on the row below,
        one character at a time, until the exercise's prompt shows."""
        done = 0
        while True:
            lines = self.wait(lambda ls: cs.has(ls, EXERCISE_PROMPT) or
                              (len(ls) > row and POINTER in ls[row]), "the pointer")
            if cs.has(lines, EXERCISE_PROMPT):
                return done
            # English moves the pointer right; the old ones stay, drawn black on black.
            col = lines[row].rfind(POINTER)
            self.char(lines[row - 1][col])
            done += 1
            self.wait(lambda ls: cs.has(ls, EXERCISE_PROMPT) or
                      (len(ls) > row and ls[row].rfind(POINTER) > col), "the pointer to move")

    def sequence_exercise(self):
        self.menu()
        self.key("3")
        self.wait_for(cs.LANGUAGE_MENU)
        self.key("4")
        self.wait_for(cs.PAGE_PROMPT)
        self.key("NPage")
        self.wait_for(cs.SEQUENCE_DRILL)
        n = self.type_exercise(8)
        assert 21 <= n <= 40, n
        self.key("Escape")
        self.wait_for(cs.DRILL_PROMPT)
        self.key("End")
        self.menu()

    def calibration(self):
        self.menu()
        self.key("4")
        self.wait_for(cs.CALIBRATION)
        self.key("Enter")
        self.wait_for("הדידמ")
        time.sleep(1.0)
        self.key("Enter")
        self.wait(lambda ls: len(ls) > 11 and "E" in ls[11][36:53], "the measured value")
        self.key("Enter")
        self.menu()

    def text_practice(self):
        self.menu()
        self.key("3")
        self.wait_for(cs.LANGUAGE_MENU)
        self.key("6")
        self.wait_for(cs.PRACTICE_PROMPT)
        self.key("1")
        self.wait_for(cs.SEQUENCE_DRILL)
        self.type_exercise(8)
        self.key("Escape")
        self.wait_for(cs.DRILL_PROMPT)
        self.key("End")
        self.menu()

    def whole(self):
        for part in (self.text_pages, self.key_location_series, self.sequence_exercise, self.calibration,
                     self.text_practice):
            t0 = time.monotonic()
            part()
            print("  %s: %.1f s" % (part.__name__, time.monotonic() - t0), flush=True)


def memory_report(pid):
    """Peak and current resident memory of the process, and how much of it is its
    own (anonymous) rather than shared library pages."""
    fields = {}
    for path, keys in (("/proc/%d/status" % pid, ("VmHWM", "VmRSS", "RssAnon", "RssFile")),
                       ("/proc/%d/smaps_rollup" % pid, ("Pss",))):
        try:
            with open(path) as f:
                for line in f:
                    name = line.split(":")[0]
                    if name in keys:
                        fields[name] = int(line.split()[1])
        except OSError:
            pass
    return ", ".join("%s %d kB" % (k, v) for k, v in fields.items())


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--exe", required=True)
    p.add_argument("--data", required=True)
    p.add_argument("--slow", type=float, default=1.0)
    p.add_argument("--rss", action="store_true")
    p.add_argument("--wrap", nargs=argparse.REMAINDER, default=[])
    a = p.parse_args()
    env = tmuxlib.Env(a.exe, a.data)
    exe, args = (a.wrap[0], a.wrap[1:] + [env.exe]) if a.wrap else (env.exe, [])
    s = env.session(exe=exe, args=args)
    try:
        run = Run(s, a.slow)
        run.whole()
        run.menu()
        if a.rss:
            print("memory: %s" % memory_report(s.pid()))
        s.send_keys("9")
        code, sig = s.wait_exit(timeout=run.timeout * 6)
    except Exception:
        print("course run failed; screen:\n%s" % s.screen(), file=sys.stderr)
        raise
    finally:
        env.cleanup()
    print("the program ended with %s" % ("exit code %d" % code if sig is None else "signal %d" % sig))
    return 0 if (code, sig) == (0, None) else 1


if __name__ == "__main__":
    sys.exit(main())
