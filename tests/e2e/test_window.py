"""The course in its desktop window, on a private Xvfb server: the window opens at
twice the screen's size, shows the course pixel for pixel as the raster's golden
pictures and the terminal's golden screens, takes keys from xdotool as physical
keys, keeps the screen's pixels at another scale when resized, and ends with the
right exit code on every way out."""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402
import xwinlib  # noqa: E402

MAIN_MENU_MARK = "Daktilorama"
LANGUAGE_MENU_MARK = "י נ ש מ   ט י ר פ ת"
TITLE_391 = "חוור שקמ + H J K L : :םישקמה לוגרת"
SERIES_END = "1:סמ לוגרת םויס"
# The right hand's home-row keys and the space bar: the X key name, and one cell of
# the key's frame on the keyboard picture (column, row), as in test_keydrill.
TARGETS = [("h", (33, 13)), ("j", (38, 13)), ("k", (43, 13)), ("l", (48, 13)),
           ("semicolon", (53, 13)), ("space", (13, 18))]
NO_DISPLAY = ("daktilorama: no graphical display to open a window on; run it in a terminal "
              "with --terminal\n")


def assert_screen(w, name, mark, rows=range(1, 26)):
    """Waits for the window to show the golden screen's text, cell for cell (in
    the blink phase that shows the blinking cells); only `rows` of it when given."""
    want = tmuxlib.read_golden(os.path.join(xwinlib.GOLDEN_DIR, name))
    w.wait_for(mark)
    want = [l if i + 1 in rows else None for i, l in enumerate(want)]
    seen = []

    def matches(cells):
        seen[:] = xwinlib.screen_differences(cells, want)
        return not seen

    w.wait_until(matches, what=lambda: "the screen of %s (cells that differ: %s)" % (name, seen))


# Where the main menu leaves the cursor (column, row).
MAIN_MENU_CURSOR = (23, 23)


def wait_main_menu_picture(w):
    """Waits for the main menu pixel for pixel as its golden pictures: the phase
    with the blinking cells hidden (the cursor blinks with them), or the one with
    them shown and the cursor's underline."""
    return w.wait_picture([xwinlib.golden("main_menu.png"),
                           xwinlib.golden("main_menu_blink_off.png")], cursor=MAIN_MENU_CURSOR)


def test_opens_from_a_desktop_start_at_twice_the_size_and_turns_pages(env):
    # No option, and standard input and output not terminals: the window.
    w = env.window(args=())
    assert w.geometry() == (1280, 800)
    assert_screen(w, "main_menu.txt", MAIN_MENU_MARK)
    pic = wait_main_menu_picture(w)
    assert pic.screen_scale() == (2, 0, 0)
    w.key("1")
    assert_screen(w, "lesson_382.txt", "PgDn")
    w.key("Next")
    assert_screen(w, "lesson_383.txt", "PgDn")
    w.key("Prior")
    # Back on the first page: its text below the heading (the heading row keeps
    # the end of the longer heading of the page before, as in the terminal).
    assert_screen(w, "lesson_382.txt", "PgDn", rows=range(4, 26))
    w.key("End")
    w.wait_for(MAIN_MENU_MARK)
    w.key("9")
    ended = w.wait_exit()
    assert ended == (0, None), (ended, w.stderr())
    assert w.window_gone()
    assert w.stderr() == ""


def trial_number(cells):
    return "".join(c[0] for c in cells[2][2:5]).strip()


def target_key(cells):
    """The key whose frame stands out: the other candidates' frames look alike
    (yellow), the target's blinks red (or shows only its background)."""
    looks = [cells[r - 1][c - 1][:3] for _, (c, r) in TARGETS]
    odd = [k for (k, _), look in zip(TARGETS, looks) if looks.count(look) == 1]
    assert len(odd) == 1, "no single highlighted frame: %r" % (looks,)
    return odd[0]


def test_a_held_key_repeats(env):
    w = env.window()
    w.wait_for(MAIN_MENU_MARK)
    w.key("1")
    assert_screen(w, "lesson_382.txt", "PgDn")
    # PgDn held down through the X server (XTEST: the server's own auto-repeat, which
    # xdotool's events sent to the window do not have); the window takes the keys
    # under the pointer, there being no window manager.
    w.xdotool("mousemove", "--window", w.id, 100, 100)
    w.xdotool("keydown", "Next")
    time.sleep(0.9)
    w.xdotool("keyup", "Next")
    time.sleep(1.0)
    # One press and its repeats turned more than one page: the screen is past the
    # second page (how far depends on the repeat rate), still in the course's frame.
    cells = w.cells()
    lines = xwinlib.cells_text(cells)
    for name in ("lesson_382.txt", "lesson_383.txt"):
        golden = tmuxlib.read_golden(os.path.join(xwinlib.GOLDEN_DIR, name))
        assert xwinlib.screen_differences(cells, golden), "still on %s" % name
    assert lines[0].startswith("\u2591" * 7), "\n".join(lines)
    w.close_request()
    rc = w.wait_exit()
    assert rc == (0, None), (rc, w.stderr())


def test_key_location_drill_takes_right_and_wrong_keys(env):
    w = env.window()
    w.wait_for(MAIN_MENU_MARK)
    w.key("3")                                  # English practice
    w.wait_for(LANGUAGE_MENU_MARK)
    w.key("1")                                  # key location, level 1
    w.wait_for("PgDn")
    w.key("Next")
    w.wait_for(TITLE_391)
    for n in range(1, 21):
        cells = w.wait_until(lambda cs: trial_number(cs) == str(n), what="trial %d" % n)
        key = target_key(cells)
        if n == 5:
            # A wrong key: another of the candidates (the error tone plays on SDL's
            # dummy audio driver); the trial ends all the same.
            key = [k for k, _ in TARGETS if k != key][0]
        w.key(key)
    lines = w.wait_for(SERIES_END)
    # The series' result: one error in twenty, 95%.
    assert lines[6][57:64] == "  95%  ", "\n".join(lines)
    assert lines[6][65:73] == "    1   ", "\n".join(lines)
    w.key("Escape")
    w.wait_for("ליגרתה לע הרזחל PgUp")
    w.key("End")
    w.wait_for(MAIN_MENU_MARK)
    w.key("9")
    rc = w.wait_exit()
    assert rc == (0, None), (rc, w.stderr())


def test_resized_window_shows_the_same_pixels_at_another_scale(env):
    w = env.window()
    wait_main_menu_picture(w)
    # Smaller than twice the screen: once, centred on black.
    w.resize(700, 450)
    pic = wait_main_menu_picture(w)
    assert (pic.width, pic.height) == (700, 450)
    assert pic.screen_scale() == (1, 30, 25)
    # As tall as the display: twice again, letterboxed above and below.
    w.resize(1280, 1024)
    pic = wait_main_menu_picture(w)
    assert (pic.width, pic.height) == (1280, 1024)
    assert pic.screen_scale() == (2, 0, 112)
    w.key("2")
    w.wait_for(LANGUAGE_MENU_MARK)
    w.key("9")
    rc = w.wait_exit()
    assert rc == (0, None), (rc, w.stderr())


def test_opens_at_the_largest_whole_scale_the_display_holds(env):
    for screen, size in (("1024x768x24", (640, 400)), ("2000x1300x24", (1920, 1200))):
        server = xwinlib.XServer(screen)
        try:
            w = xwinlib.Window(env.exe, server, cwd=env.temp_dir()).start()
            try:
                assert w.geometry() == size, (screen, w.geometry())
                wait_main_menu_picture(w)
                w.key("9")
                rc = w.wait_exit()
                assert rc == (0, None), (rc, w.stderr())
            finally:
                w.close()
        finally:
            server.close()


def test_every_way_out(env):
    # Closing the window (the window manager's close request) ends at once with 0.
    w = env.window()
    w.wait_for(MAIN_MENU_MARK)
    w.close_request()
    assert w.wait_exit(timeout=2) == (0, None)
    # Ctrl-C in the window stops as Ctrl-C does in the terminal: by SIGINT.
    w = env.window()
    w.wait_for(MAIN_MENU_MARK)
    w.key("ctrl+c")
    rc = w.wait_exit(timeout=2)
    assert rc == (None, signal.SIGINT), (rc, w.stderr())
    # The stop signals, with the program waiting for a key.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        w = env.window()
        w.wait_for(MAIN_MENU_MARK)
        w.proc.send_signal(sig)
        assert w.wait_exit(timeout=2) == (None, sig), sig
        assert w.window_gone()


def test_run_time_error_is_reported_on_stderr(env):
    # A copy of the program in an empty folder: no BT.DAT here, none beside it.
    d = env.temp_dir(with_data=False)
    exe = os.path.join(d, "daktilorama")
    shutil.copy(env.exe, exe)
    w = xwinlib.Window(exe, env.server, cwd=d)
    env._windows.append(w)
    w.start_process()
    assert w.wait_exit() == (2, None)
    assert w.stderr().splitlines()[-1] == "Runtime error 2", w.stderr()


def test_no_display_gives_one_line_and_exit_1(env):
    cwd = env.temp_dir()
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    cases = [
        (["--window"], {}),
        ([], {}),                                   # no terminal and no display
        (["--window"], {"DISPLAY": ":77"}),         # a display nobody serves
        (["--window"], {"SDL_VIDEODRIVER": "offscreen"}),  # no screen at all
        (["--window"], {"SDL_VIDEODRIVER": "dummy"}),
    ]
    for args, extra in cases:
        r = subprocess.run([env.exe] + args, cwd=cwd, env=dict(base, **extra),
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        assert (r.returncode, r.stdout, r.stderr.decode()) == (1, b"", NO_DISPLAY), \
            (args, extra, r)


def test_a_video_driver_sdl_cannot_use_is_named(env):
    # A working display, and SDL_VIDEODRIVER naming a driver there is none of.
    base = dict(env.server.env(), SDL_VIDEODRIVER="bogus\x1b[31m")
    r = subprocess.run([env.exe, "--window"], cwd=env.temp_dir(), env=base,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    err = r.stderr.decode()
    assert r.returncode == 1 and r.stdout == b"", r
    assert err.startswith("daktilorama: SDL cannot use the video driver SDL_VIDEODRIVER names,"
                          " 'bogus\\x1b[31m' ("), err
    assert err.endswith("); run it in a terminal with --terminal\n") and err.count("\n") == 1, err
    print("  " + err.strip())


if __name__ == "__main__":
    xwinlib.main(globals())
