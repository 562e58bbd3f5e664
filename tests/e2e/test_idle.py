"""Waiting costs no wake-ups but those that change the screen, in a real terminal
(tmux): at the main menu, whose prompt blinks, the program wakes once per blink
phase (every 267 ms); inside a text practice exercise, where nothing blinks, it
sleeps through; in the key-location drill, whose target frame blinks, once per
phase again. Wake-ups are the voluntary context switches of all the program's
threads over a few seconds, with margins for a loaded machine."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

MAIN_MENU_MARK = "Daktilorama"
LANGUAGE_MENU_MARK = "י נ ש מ   ט י ר פ ת"
PROMPT_MARK = "ליגרת רפסמ שקה"            # the practice file prompt
TITLE_391 = "חוור שקמ + H J K L : :םישקמה לוגרת"
POINTER = "\u25b2"

SECONDS = 4.0
PHASES_PER_S = 1000.0 / 267


def wakeups(pid):
    """Voluntary context switches of all threads of the process so far."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def rate(s):
    """Wake-ups per second over SECONDS, once the screen has settled."""
    # Deliberate windows: half a second for the drawing of the screen just shown
    # to end, then the SECONDS counted.
    time.sleep(0.5)
    pid = s.pid()
    n0, t0 = wakeups(pid), time.monotonic()
    time.sleep(SECONDS)
    n1, t1 = wakeups(pid), time.monotonic()
    return (n1 - n0) / (t1 - t0)


def check_blink_rate(r, where):
    print("%s: %.2f wake-ups per second (%.2f blink phases)" % (where, r, PHASES_PER_S), flush=True)
    assert r <= PHASES_PER_S + 0.75, "%s: %.2f wake-ups a second, more than one per blink phase" % (where, r)
    assert r >= PHASES_PER_S / 2, "%s: %.2f wake-ups a second: does it still blink?" % (where, r)


def test_menu_and_key_location_drill_wake_once_per_blink_phase(env):
    with env.session() as s:
        s.wait_for(MAIN_MENU_MARK)
        check_blink_rate(rate(s), "main menu")
        s.send_keys("3")
        s.wait_for(LANGUAGE_MENU_MARK)
        s.send_keys("1")
        s.wait_for("PgDn")
        s.send_keys("NPage")
        s.wait_for(TITLE_391)
        check_blink_rate(rate(s), "key-location drill")
        s.send_keys("Escape")
        s.wait_for("PgUp")
        s.send_keys("End")
        s.wait_for(MAIN_MENU_MARK)
        s.send_keys("9")
        assert s.wait_exit() == (0, None)


def test_an_exercise_sleeps_until_a_key(env):
    if not os.path.isfile(os.path.join(env.data or "", "fl1.eng")):
        tmuxlib.skip("no practice file fl1.eng in %s" % env.data)
        return
    with env.session() as s:
        s.wait_for(MAIN_MENU_MARK)
        s.send_keys("3")
        s.wait_for(LANGUAGE_MENU_MARK)
        s.send_keys("6")
        s.wait_for(PROMPT_MARK)
        s.send_keys("1")
        s.wait_for(POINTER)
        r = rate(s)
        print("text practice exercise: %.2f wake-ups per second" % r, flush=True)
        assert r <= 1.0, "%.2f wake-ups a second while the exercise waits for a key" % r
        s.send_keys("Escape")
        s.wait_gone(POINTER)


if __name__ == "__main__":
    tmuxlib.main(globals())
