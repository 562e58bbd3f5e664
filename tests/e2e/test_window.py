"""The course in its desktop window, on a private Xvfb server: the window opens at
twice the screen's size, shows the course pixel for pixel as the raster's golden
pictures and the terminal's golden screens, takes keys from xdotool as physical
keys, keeps the screen's pixels at another scale when resized, shows the whole
screen reduced in a window smaller than it, lights the red sign around the screen
while a wrong key's tone sounds, and ends with the right exit code on every way out."""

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
    time.sleep(0.9)  # held on purpose: longer than the server's repeat delay
    w.xdotool("keyup", "Next")
    # One press and its repeats turned more than one page: the screen comes past the
    # second page (how far depends on the repeat rate), still in the course's frame.
    goldens = [tmuxlib.read_golden(os.path.join(xwinlib.GOLDEN_DIR, name))
               for name in ("lesson_382.txt", "lesson_383.txt")]
    w.wait_until(lambda cells: all(xwinlib.screen_differences(cells, g) for g in goldens)
                 and xwinlib.cells_text(cells)[0].startswith("\u2591" * 7),
                 what="a page past the second in the course's frame")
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


def unserved_display():
    """A display name no X server on this machine answers: a number with neither
    a lock file nor a socket (nor the abstract socket an X server also binds)."""
    abstract = ""
    try:
        with open("/proc/net/unix") as f:
            abstract = f.read()
    except OSError:
        pass
    for n in range(1000, 2000):
        path = "/tmp/.X11-unix/X%d" % n
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists(path) \
                and ("@" + path) not in abstract:
            return ":%d" % n
    raise AssertionError("no free display number from 1000 to 1999")


def test_no_display_gives_one_line_and_exit_1(env):
    cwd = env.temp_dir()
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    cases = [
        (["--window"], {}),
        ([], {}),                                   # no terminal and no display
        (["--window"], {"DISPLAY": unserved_display()}),  # a display nobody serves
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
    base = dict(os.environ, **env.server.env(), SDL_VIDEODRIVER="bogus\x1b[31m")
    r = subprocess.run([env.exe, "--window"], cwd=env.temp_dir(), env=base,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    err = r.stderr.decode()
    assert r.returncode == 1 and r.stdout == b"", r
    assert err.startswith("daktilorama: SDL cannot use the video driver SDL_VIDEODRIVER names,"
                          " 'bogus\\x1b[31m' ("), err
    assert err.endswith("); run it in a terminal with --terminal\n") and err.count("\n") == 1, err
    print("  " + err.strip())


# The red sign of a wrong key's tone: light red, in the margins around the screen or,
# where there are none, in a line this wide along the window's edges.
SIGN_RGB = 0xFF5555
SIGN_LINE = 4


def reduced_golden(name, width, height):
    """A golden picture reduced to width x height by ImageMagick's box filter (the
    mean of the pixels each output pixel covers): not the program's own arithmetic."""
    data = subprocess.run(["convert", os.path.join(xwinlib.GOLDEN_DIR, name), "-filter", "box",
                           "-resize", "%dx%d!" % (width, height), "-depth", "8", "ppm:-"],
                          check=True, capture_output=True).stdout
    return xwinlib.Picture.from_ppm(data)


def crop(pic, x, y, width, height):
    return xwinlib.Picture(width, height, b"".join(pic.row(y + r, x, width) for r in range(height)))


def mean_difference(a, b):
    """The mean absolute difference of two pictures of one size, per colour channel."""
    assert (a.width, a.height) == (b.width, b.height)
    return sum(abs(p - q) for p, q in zip(a.rgb, b.rgb)) / len(a.rgb)


# Windows smaller than the screen (no window manager keeps them at 640x400): the
# window's size, and where the reduced screen stands in it (x, y, width, height):
# as large as fits in the screen's proportions, centred.
SMALL_WINDOWS = [((500, 300), (10, 0, 480, 300)),
                 ((600, 450), (0, 37, 600, 375)),
                 ((320, 400), (0, 100, 320, 200))]


def test_a_window_smaller_than_the_screen_shows_it_whole_reduced(env):
    w = env.window()
    wait_main_menu_picture(w)
    for size, (x, y, sw, sh) in SMALL_WINDOWS:
        w.resize(*size)
        goldens = [reduced_golden(g, sw, sh) for g in ("main_menu.png", "main_menu_blink_off.png")]
        seen = {}

        def shows_the_screen():
            pic = w.capture()
            if (pic.width, pic.height) != size:
                return False
            # Black around the screen's rectangle, nothing of it cut off.
            for row in range(size[1]):
                outside = pic.row(row) if not y <= row < y + sh else \
                    pic.row(row, 0, x) + pic.row(row, x + sw)
                if outside.count(0) != len(outside):
                    seen["why"] = "window row %d is not black outside the screen" % row
                    return False
            # The whole screen in it, each pixel the mean of the pixels it stands for:
            # close to a box filter's reduction of the golden picture (the blinking
            # prompt and the cursor make the two phases differ far more).
            shown = crop(pic, x, y, sw, sh)
            seen["why"] = "mean differences from the two reduced goldens: %s" % [
                round(mean_difference(shown, g), 2) for g in goldens]
            # (Measured: this reduction 0.01 to 0.2; the nearest pixel's instead 2.9,
            # the screen one pixel off 7, cut off 54.)
            return min(mean_difference(shown, g) for g in goldens) < 1.5
        tmuxlib.wait_until(shows_the_screen, xwinlib.DEFAULT_TIMEOUT,
                           lambda: "%s: %s" % (size, seen.get("why")), xwinlib.POLL_INTERVAL)
        print("%dx%d: %s" % (size + (seen["why"],)))
    # Keys still work; back at a size of its own the screen is pixel for pixel again.
    w.key("2")
    w.resize(640, 400)
    w.wait_for(LANGUAGE_MENU_MARK)
    w.key("9")
    rc = w.wait_exit()
    assert rc == (0, None), (rc, w.stderr())


def sign_state(pic, screen):
    """'lit' when the red sign shows, 'dark' when it does not, None for anything else
    (a window being drawn): screen = (x, y, width, height) of the screen in it."""
    x, y, sw, sh = screen
    margins = []
    for row in range(pic.height):
        margins.append(pic.row(row) if not y <= row < y + sh else
                       pic.row(row, 0, x) + pic.row(row, x + sw))
    margin = b"".join(margins)
    red = SIGN_RGB.to_bytes(3, "big")
    if margin:
        if margin == red * (len(margin) // 3):
            return "lit"
        return "dark" if margin.count(0) == len(margin) else None
    # No margin: the line along the edges.
    edge = b"".join(pic.row(r) for r in list(range(SIGN_LINE)) +
                    list(range(pic.height - SIGN_LINE, pic.height)))
    edge += b"".join(pic.row(r, 0, SIGN_LINE) + pic.row(r, pic.width - SIGN_LINE)
                     for r in range(pic.height))
    if edge == red * (len(edge) // 3):
        return "lit"
    return "dark" if red not in {edge[i:i + 3] for i in range(0, len(edge), 3)} else None


# The window's size, and the screen's rectangle in it.
SIGN_WINDOWS = [((1280, 800), (0, 0, 1280, 800)),       # no margin: the line at the edge
                ((700, 450), (30, 25, 640, 400)),
                ((500, 300), (10, 0, 480, 300))]


def test_a_wrong_key_lights_the_red_sign_while_its_tone_sounds(env):
    w = env.window()
    w.wait_for(MAIN_MENU_MARK)
    w.key("3")                                  # English practice
    w.wait_for(LANGUAGE_MENU_MARK)
    w.key("1")                                  # key location, level 1
    w.wait_for("PgDn")
    w.key("Next")
    w.wait_for(TITLE_391)
    for size, screen in SIGN_WINDOWS:
        if size != (1280, 800):
            w.resize(*size)
        tmuxlib.wait_until(lambda: sign_state(w.capture(), screen) == "dark" and
                           w.geometry() == size, xwinlib.DEFAULT_TIMEOUT,
                           "%s: a dark window before the key" % (size,), xwinlib.POLL_INTERVAL)
        # Enter in a trial is a wrong key: the error tone, two halves of 200 ms. The
        # captures taken from 0.2 s to 0.38 s after the key fall inside the tone: each
        # must show the sign (a flash of a frame would not); a loaded machine may take
        # none there, and the key is pressed again.
        for attempt in range(3):
            sent = time.monotonic()
            w.key("Return")
            states = []
            end = sent + xwinlib.DEFAULT_TIMEOUT
            while True:
                started = time.monotonic()
                pic = w.capture()
                state = sign_state(pic, screen)
                states.append((round(started - sent, 2), state))
                if state == "lit" and screen[2:] == (640, 400) and screen[:2] != (0, 0):
                    # The screen itself as it was: the drill, cell for cell readable.
                    clean = bytearray(pic.rgb)
                    for i in range(0, len(clean), 3):
                        if clean[i:i + 3] == SIGN_RGB.to_bytes(3, "big"):
                            clean[i:i + 3] = b"\0\0\0"
                    cells = xwinlib.Picture(pic.width, pic.height, clean).screen().cells()
                    assert any(TITLE_391 in l for l in xwinlib.cells_text(cells)), size
                if state == "dark" and any(s == "lit" for _, s in states):
                    break
                assert time.monotonic() < end, "%s: %s" % (size, states)
            # Gone with the tone (400 ms), not long after.
            assert states[-1][0] < 2.0, (size, states)
            inside = [st for t, st in states if 0.2 <= t <= 0.38]
            if inside:
                assert inside == ["lit"] * len(inside), (size, states)
                break
        else:
            raise AssertionError("%s: no capture inside the tone in 3 tries: %s" % (size, states))
        print("%dx%d: %s" % (size + (states,)))
    # The trial is still waiting: Enter counted nothing.
    w.resize(1280, 800)
    assert trial_number(w.wait_until(lambda cs: True)) == "1"
    w.key("Escape")
    w.wait_for("ליגרתה לע הרזחל PgUp")
    w.key("End")
    w.wait_for(MAIN_MENU_MARK)
    w.key("9")
    rc = w.wait_exit()
    assert rc == (0, None), (rc, w.stderr())


if __name__ == "__main__":
    xwinlib.main(globals())
