"""The course in the browser (the site of scripts/web.sh) in headless Chromium: the
canvas and its pixels, keys as real key events, pages, text practice typed right and
wrong, the last screen and the restart, a learner's own practice files loaded
through the page, and the results kept in the browser's storage with their panel.
Screens are compared with the terminal's golden screens."""

import calendar
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import keystrokes  # noqa: E402
import weblib  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

MAIN_MENU_MARK = "Daktilorama"
LANGUAGE_MENU_MARK = "י נ ש מ   ט י ר פ ת"
PROMPT_MARK = "ליגרת רפסמ שקה"        # "press the exercise number", screen order
DRILL_MARK = ":תויתואה םע ףצר לוגרת"   # the drill's title box
END_MARK = ":סמ לוגרת םויס"             # "end of exercise no."
ENDED_MARK = "The course has ended."


TONE_SPY = """
    window.dkTones = [];
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...a) {
      window.dkTones.push(['start', this.type]);
      return start.apply(this, a);
    };
    const stop = OscillatorNode.prototype.stop;
    OscillatorNode.prototype.stop = function (...a) {
      window.dkTones.push(['stop']);
      return stop.apply(this, a);
    };
    const set = AudioParam.prototype.setValueAtTime;
    AudioParam.prototype.setValueAtTime = function (v, t) {
      window.dkTones.push(['hz', v]);
      return set.call(this, v, t);
    };"""


def cells(lines, row, col, n):
    line = lines[row - 1] if len(lines) >= row else ""
    return line[col - 1:col - 1 + n].ljust(n)


def box_text(lines, row):
    """The sequence in the exercise box on screen row `row` (columns 3 to 45)."""
    return cells(lines, row, 3, 43).strip(" ")


def results_row(lines, row):
    return {"rate": cells(lines, row, 48, 5).strip(), "time": cells(lines, row, 54, 5).strip(),
            "percent": cells(lines, row, 60, 6).strip(),
            "errors": cells(lines, row, 67, 6).strip(), "keys": cells(lines, row, 74, 5).strip()}


def wait_pointer(page, row, what="the pointer"):
    """The screen once the drill's pointer shows on `row` (under the line to type)."""
    return page.wait_until(lambda: (lambda ls: ls if "▲" in cells(ls, row, 3, 43) else None)(
        page.screen()), what=what)


def open_text_practice(page, language_key, file_key):
    """From the main menu to text practice in a language ("2" Hebrew, "3" English)
    with practice file `file_key`: the screen once the first exercise's pointer shows."""
    page.keys(language_key)
    page.wait_for(LANGUAGE_MENU_MARK)
    page.keys("6")
    page.wait_for(PROMPT_MARK)
    page.keys(file_key)
    page.wait_for(DRILL_MARK)
    return wait_pointer(page, 9)


def record_keys(page):
    """From now on the page's key events are recorded: code, key, and whether the
    course kept the key from the browser (read after the page's own listener)."""
    page.js("window.dkSeen = [];"
            "window.addEventListener('keydown', (e) => window.dkSeen.push("
            "[e.code, e.key, e.defaultPrevented]));")


def test_canvas_is_the_raster_of_the_main_menu(page):
    page.open()
    page.wait_screen("main_menu.txt")
    size = page.js("const c = document.getElementById('screen'); return [c.width, c.height];")
    assert size == [640, 400], size
    # Drawn with integer scale and no smoothing.
    style = page.js("const s = getComputedStyle(document.getElementById('screen'));"
                    "return [s.imageRendering, s.width, s.height];")
    assert style[0] == "pixelated", style
    w, h = (int(float(v[:-2])) for v in style[1:])
    assert w % 640 == 0 and h % 400 == 0 and w // 640 == h // 400, style
    tool = weblib.ARGS.raster_golden
    assert tool, "--raster-golden (build/raster_golden) is needed for the pixel check"
    d = page.temp_dir()
    # The two phases of the blink: the prompt's blinking text and the cursor shown,
    # then both hidden. The golden with the cursor is drawn by the same raster step.
    lit = os.path.join(d, "main_menu_cursor.png")
    subprocess.run([tool, "write", "main_menu", lit, "--cursor"], check=True,
                   stdout=subprocess.DEVNULL)
    dark = os.path.join(weblib.GOLDEN, "main_menu_blink_off.png")
    frames = {}

    def both_phases():
        frames.setdefault(page.canvas_png(), len(frames))
        return len(frames) >= 2
    page.wait_until(both_phases, timeout=3.0, what="the canvas to change with the blink")
    matched = set()
    for png, n in frames.items():
        capture = os.path.join(d, "canvas%d.png" % n)
        with open(capture, "wb") as f:
            f.write(png)
        results = {g: subprocess.run([tool, "compare", capture, g, "--scale", "1"],
                                     capture_output=True, text=True) for g in (lit, dark)}
        ok = [g for g, r in results.items() if r.returncode == 0]
        assert ok, "the canvas (%s) matches neither golden:\n%s" % (
            capture, "".join(r.stdout + r.stderr for r in results.values()))
        matched.update(ok)
    assert matched == {lit, dark}, matched


def test_keys_arrive_by_code_and_turn_pages(page):
    page.open()
    page.wait_screen("main_menu.txt")
    record_keys(page)
    page.keys("1")
    page.wait_screen("lesson_382.txt")
    page.keys(Keys.PAGE_DOWN)
    page.wait_screen("lesson_383.txt")
    # A key with Ctrl is the browser's: not taken (3 alone would turn the page).
    from selenium.webdriver.common.action_chains import ActionChains
    ActionChains(page.driver).key_down(Keys.CONTROL).send_keys("3").key_up(Keys.CONTROL).perform()
    seen = page.js("return window.dkSeen")
    presses = [s for s in seen if s[0] not in ("ControlLeft", "ControlRight")]
    assert presses[:3] == [["Digit1", "1", True], ["PageDown", "PageDown", True],
                           ["Digit3", "3", False]], seen
    page.keys(Keys.PAGE_DOWN)
    page.wait_screen("lesson_384.txt")
    page.keys("3")
    page.wait_screen("lesson_385.txt")


def test_keys_follow_their_place_not_the_layout(page):
    # Key events as a French (AZERTY) layout sends them: the digit keys give "&" and
    # '"' without Shift; the course takes them by their place, 1 and 3.
    page.open()
    page.wait_screen("main_menu.txt")

    def press(code, key, vk):
        for kind in ("keyDown", "keyUp"):
            page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "code": code, "key": key, "windowsVirtualKeyCode": vk,
                **({"text": key} if kind == "keyDown" else {})})

    press("Digit1", "&", 49)
    page.wait_screen("lesson_382.txt")
    page.keys(Keys.END)
    page.wait_screen("main_menu.txt")
    press("Digit3", '"', 51)
    page.wait_for(LANGUAGE_MENU_MARK)


def type_sequence(page, seq, wrong_first=False):
    keys = list(seq)
    if wrong_first:
        keys.insert(0, "z" if seq[0].upper() != "Z" else "q")
    page.keys(*keys, pace=0.08)


def test_text_practice_typed_right_and_wrong(page):
    page.open()
    page.wait_for(MAIN_MENU_MARK)
    page.keys("3")
    page.wait_for(LANGUAGE_MENU_MARK)
    page.keys("6")
    page.wait_screen("practice_prompt.txt")
    page.keys("1")
    page.wait_for(DRILL_MARK)
    # The first exercise: box rows 8 (the line) and 9 (the pointer, then the results).
    lines = wait_pointer(page, 9)
    seq = box_text(lines, 8)
    if weblib.ARGS.data:
        with open(os.path.join(weblib.ARGS.data, "fl1.eng"), "rb") as f:
            assert seq == f.read().split(b"\r")[0][:41].decode("ascii").strip(" "), seq
    type_sequence(page, seq)
    lines = page.wait_for(END_MARK)
    row = results_row(lines, 9)
    n = len(seq)
    assert (row["keys"], row["errors"], row["percent"]) == (str(n), "0", "100%"), row
    t = int(row["time"])
    assert 0 <= t <= 6, row
    assert row["rate"] == ("-" if t == 0 else str(60 * n // t)), row
    assert set(box_text(lines, 8)) == {"▓"}, "\n".join(lines)

    # The second exercise, with one wrong key first: one error in the row of box 2.
    page.keys(Keys.ENTER)
    lines = wait_pointer(page, 13, what="the second exercise")
    seq2 = box_text(lines, 12)
    type_sequence(page, seq2, wrong_first=True)
    lines = page.wait_until(lambda: (lambda ls: ls if cells(ls, 13, 74, 5).strip() else None)(
        page.screen()), what="the second results")
    row = results_row(lines, 13)
    n = len(seq2)
    want_percent = "%d%%" % int((n - 1) / n * 100 + 0.5)
    assert (row["keys"], row["errors"], row["percent"]) == (str(n), "1", want_percent), row
    # The first row stays as it was.
    assert results_row(lines, 9)["errors"] == "0"


def test_nine_shows_the_last_screen_and_a_key_restarts(page):
    page.open()
    page.wait_screen("main_menu.txt")
    page.keys("9")
    lines = page.wait_for(ENDED_MARK)
    assert any("Press any key to start it again." in l for l in lines), lines
    # The Hebrew lines, in screen (visual) order.
    assert any(".םייתסה סרוקה" in l for l in lines), lines
    assert not any("Runtime error" in l for l in lines), lines
    assert page.js("return window.dkStats.starts") == 1
    page.keys("x")
    page.wait_screen("main_menu.txt")
    assert page.js("return window.dkStats.starts") == 2
    # The new run works as the first did.
    page.keys("1")
    page.wait_screen("lesson_382.txt")


def test_a_run_time_error_shows_on_the_last_screen(page):
    page.open()
    page.wait_screen("main_menu.txt")
    # The next start finds no lesson file: the start-up stops with run-time error 2.
    page.js("window.dkBeforeStart = [(fs) => fs.unlink('/data/BT.DAT')];")
    page.keys("9")
    page.wait_for(ENDED_MARK)
    page.keys(Keys.SPACE)
    lines = page.wait_for("Runtime error 2")
    assert any(ENDED_MARK in l for l in lines), lines
    page.js("window.dkBeforeStart = [];")
    page.keys(Keys.PAGE_DOWN)
    page.wait_screen("main_menu.txt")


def test_idle_at_the_menu_only_the_blink_timer_runs(page):
    # Timers, intervals and animation frames counted from before the page's scripts.
    page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        const c = window.dkCalls = {timeouts: 0, intervals: 0, frames: 0};
        const st = window.setTimeout;
        window.setTimeout = function (...a) { c.timeouts++; return st.apply(this, a); };
        const si = window.setInterval;
        window.setInterval = function (...a) { c.intervals++; return si.apply(this, a); };
        const raf = window.requestAnimationFrame;
        window.requestAnimationFrame = function (...a) { c.frames++; return raf.apply(this, a); };
        """})
    page.open()
    page.wait_screen("main_menu.txt")
    # Deliberate windows: half a second for the start's timers to run out, then
    # two seconds counted.
    time.sleep(0.5)
    before = page.js("return Object.assign({}, window.dkCalls)")
    f0 = page.frames()
    time.sleep(2.0)
    after = page.js("return Object.assign({}, window.dkCalls)")
    timers = after["timeouts"] - before["timeouts"]
    drawn = page.frames() - f0
    # A blink phase every 267 ms: 7 or 8 in 2 s, one timer and one draw each (fewer
    # when a loaded machine delays them; a polling loop would start far more).
    assert 4 <= timers <= 10, (timers, before, after)
    assert 4 <= drawn <= 10, drawn
    assert after["intervals"] == 0 and after["frames"] == 0, after


def test_a_refused_menu_key_sounds_the_tone_through_web_audio(page):
    # Every oscillator the page starts, with the frequencies it is given, recorded
    # from before the page's scripts run.
    page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": TONE_SPY})
    page.open()
    page.wait_screen("main_menu.txt")
    assert page.js("return window.dkTones") == []
    # A key the main menu does not offer: 300 Hz for 100 ms, then silence.
    page.keys("x")
    page.wait_until(lambda: page.js("return window.dkTones.length >= 3"), what="the tone")
    assert page.js("return window.dkTones") == [["start", "square"], ["hz", 300], ["stop"]]
    page.wait_screen("main_menu.txt")


def test_keys_beyond_the_key_buffer_are_dropped_with_a_beep(page):
    page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": TONE_SPY})
    page.open()
    page.wait_screen("main_menu.txt")
    # Refused keys: each sounds 100 ms, so keys sent at once wait in the PC's buffer
    # of 15; the ones that do not fit are dropped with its short high beep.
    for _ in range(25):
        page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "keyDown", "code": "KeyX", "key": "x", "text": "x",
            "windowsVirtualKeyCode": 88})
    page.wait_until(lambda: ["hz", 2000] in page.js("return window.dkTones"), timeout=3,
                    what="the key buffer's beep")
    # The kept keys are refused, then the menu waits in silence.
    seen = {"n": -1, "since": time.monotonic()}

    def settled():
        n = page.js("return window.dkTones.length")
        if n != seen["n"]:
            seen["n"], seen["since"] = n, time.monotonic()
        return time.monotonic() - seen["since"] > 0.5
    page.wait_until(settled, timeout=8, what="silence")
    tones = page.js("return window.dkTones")
    # A refusal takes a key and, when another waits, that one too (FUNKEY): the 25
    # keys would give 13 refusals with none dropped.
    refusals = sum(1 for t in tones if t[0] == "start")
    assert 3 <= refusals <= 12 and tones[-1] == ["stop"], tones
    page.keys("1")
    page.wait_screen("lesson_382.txt")


def test_a_file_dropped_on_the_page_is_taken(page):
    page.open()
    page.wait_for(MAIN_MENU_MARK)
    page.js("""
        const dt = new DataTransfer();
        dt.items.add(new File(['abc def\\r\\n'], 'fl7.eng'));
        document.getElementById('screen').dispatchEvent(
            new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));""")
    msg = page.wait_until(lambda: page.js("return document.getElementById('file-msg').textContent"),
                          what="the file message")
    assert "loaded as fl7.eng" in msg, msg
    lines = open_text_practice(page, "3", "7")
    assert box_text(lines, 8) == "abc def", box_text(lines, 8)


def load_file(page, path, as_name=""):
    from selenium.webdriver.support.ui import Select
    Select(page.driver.find_element(By.ID, "as")).select_by_value(as_name)
    page.driver.find_element(By.ID, "file").send_keys(path)
    return page.wait_until(lambda: page.js(
        "const m = document.getElementById('file-msg'); return m.textContent && "
        "[m.className, m.textContent];"), what="the file message")


def test_own_utf8_practice_file_is_used(page):
    page.open()
    page.wait_for(MAIN_MENU_MARK)
    d = page.temp_dir()
    logical = "שלום עולם"
    path = os.path.join(d, "fl3.heb")
    with open(path, "w", encoding="utf-8") as f:
        f.write(logical + "\r\nטוב מאוד\r\n")
    cls, msg = load_file(page, path)
    assert cls == "taken" and "fl3.heb" in msg, msg
    lines = open_text_practice(page, "2", "3")
    # Read as UTF-8 and reordered for the screen: letters and spaces only, so the
    # visual order is the logical one reversed.
    assert box_text(lines, 8) == logical[::-1], box_text(lines, 8)


def test_wrong_files_are_refused_with_a_message(page):
    page.open()
    page.wait_for(MAIN_MENU_MARK)
    d = page.temp_dir()
    other = os.path.join(d, "notes.txt")
    with open(other, "w") as f:
        f.write("abc\r\n")
    cls, msg = load_file(page, other)
    assert cls == "refused" and "notes.txt" in msg and "fl1.eng to fl10.heb" in msg, msg
    # The course's own fl2.eng is still the one read.
    lines = open_text_practice(page, "3", "2")
    assert "abc" not in box_text(lines, 8), box_text(lines, 8)
    # Another name chosen in the list is taken, whatever the file is called.
    cls, msg = load_file(page, other, as_name="fl4.eng")
    assert cls == "taken" and "fl4.eng" in msg, msg


RESULTS_KEY = "daktilorama.results"


def finish_practice_exercise(page):
    """English text practice, file 1: the first exercise typed right. Returns the
    screen with its results row (row 9)."""
    lines = open_text_practice(page, "3", "1")
    seq = box_text(lines, 8)
    type_sequence(page, seq)
    return page.wait_for(END_MARK)


def stored_results(page):
    """The records of the page's IndexedDB (keys in hex), or None when it holds none."""
    recs = page.driver.execute_async_script(
        "window.dkStoredResults().then(arguments[arguments.length - 1])")
    return recs or None


def kept_count(page):
    return page.js("return window.dkStats.results || 0")


def panel_text(page):
    return page.js("return document.getElementById('progress').textContent")


def test_a_result_is_kept_in_storage_and_shown_under_the_screen(page):
    page.open()
    page.wait_screen("main_menu.txt")
    assert stored_results(page) is None
    assert "Finish a series or an exercise" in panel_text(page), panel_text(page)
    lines = finish_practice_exercise(page)
    row = results_row(lines, 9)
    page.wait_until(lambda: kept_count(page) == 1, what="the result kept")
    # Storing draws nothing on the screen.
    assert page.screen() == lines
    recs = stored_results(page)
    assert len(recs) == 1, recs
    r = recs[0]
    assert re.fullmatch(r"[0-9a-f]{32}", r.pop("uid")), recs
    keys = r.pop("keystrokes")
    # Every judged key: all typed right here.
    assert keys is not None, row
    judged = keystrokes.decode_keys(bytes.fromhex(keys))
    assert len(judged) == int(row["keys"]) and all(k[4] == 1 for k in judged), (judged, row)
    ended = r.pop("ended_at")
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", ended), ended
    age = time.time() - calendar.timegm(time.strptime(ended, "%Y-%m-%dT%H:%M:%SZ"))
    assert -5 <= age <= 60, (ended, age)
    percent = r.pop("success_percent")
    assert "%d%%" % int(percent + 0.5) == row["percent"], (percent, row)
    want_rate = None if row["rate"] == "-" else int(row["rate"])
    assert r == {"drill": "text practice", "language": "English", "level": 1, "row": None,
                 "side": None, "number": 1, "keys": int(row["keys"]),
                 "errors": int(row["errors"]), "seconds": int(row["time"]), "rate": want_rate,
                 "front_end": "browser"}, (r, row)
    print("storing the result: %.3f ms, drawing the panel: %.3f ms" % (
        page.js("return window.dkStats.storeMs"), page.js("return window.dkStats.panelMs")))

    def panel_shows_it():
        text = panel_text(page)
        assert "English" in text and "text practice" in text and "Hebrew" not in text, text
        assert row["percent"] in text, text
        if want_rate is not None:
            assert str(want_rate) in text, text
        # Today's day on the chart: a success square, and a rate bar when there is a rate.
        days = page.js("return [document.querySelectorAll('#progress .day-success').length,"
                       "document.querySelectorAll('#progress .day-rate').length]")
        assert days == [1, 0 if want_rate is None else 1], days
    panel_shows_it()
    # A reload keeps it: the same record, the same panel.
    page.open()
    page.wait_screen("main_menu.txt")
    assert len(stored_results(page)) == 1
    panel_shows_it()


# What is in the way of the storage, set before the page's scripts run: a store that
# refuses every result (full), a page with no IndexedDB at all, and an old value in
# local storage that is not a list of results (left as it is, never written over).
STORAGE_FAULTS = [
    ("add throws", "IDBObjectStore.prototype.add = function () {"
     " throw new DOMException('full', 'QuotaExceededError'); };", None, "refused to keep"),
    ("no storage", "Object.defineProperty(window, 'indexedDB', {get() {"
     " throw new DOMException('denied', 'SecurityError'); }});", None, "not kept"),
    ("damaged value", "", "not a list {", "left there as they are"),
]


def notice_text(page):
    return page.js("const n = document.getElementById('store-notice');"
                   "return n.hidden ? '' : n.textContent")


def test_storage_that_fails_leaves_the_course_as_it_is(page):
    for name, script, old, says in STORAGE_FAULTS:
        spy = page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source":
                                          "window.dkErrors = []; window.addEventListener("
                                          "'error', (e) => window.dkErrors.push(String("
                                          "e.message))); if (location.search === '?fault') {"
                                          + script + "}"})
        page.open()
        page.js("localStorage.clear()")
        if old is not None:
            page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY, old)
        page.open("?fault")
        page.wait_screen("main_menu.txt")
        lines = finish_practice_exercise(page)
        page.wait_until(lambda: kept_count(page) == 1, what="the result handed on (%s)" % name)
        assert page.screen() == lines, name
        assert page.js("return window.dkErrors") == [], name
        assert page.js("return localStorage.getItem(arguments[0])", RESULTS_KEY) == old, name
        # One line under the screen says what is wrong.
        assert says in notice_text(page), (name, notice_text(page))
        # A value left aside stops nothing: the result is in the database.
        if old is not None:
            assert len(stored_results(page)) == 1, name
        # The course goes on to the second exercise.
        page.keys(Keys.ENTER)
        page.wait_until(lambda: "▲" in cells(page.screen(), 13, 3, 43),
                        what="the second exercise (%s)" % name)
        page.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", spy)


def test_the_panel_shows_the_reports_figures_of_odd_records(page):
    """Records moved from an earlier page's local storage are not checked: the table
    and chart show the report's figures of them (held to the course's range, rounded
    half away from zero, an undated result counted in no day)."""
    page.open()
    now = time.time()
    day = lambda d: time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(now - d * 86400))
    base = {"level": 1, "row": None, "side": None, "number": 1, "keys": 40, "errors": 2,
            "seconds": 20, "front_end": "browser"}
    recs = [dict(base, drill="sequence", language="English", success_percent=90.0, rate=99999,
                 ended_at=day(3)),
            dict(base, drill="sequence", language="English", success_percent=-2.5, rate=80,
                 ended_at=day(1)),
            dict(base, drill="sequence", language="English", success_percent=120.0, rate=70,
                 ended_at="not a date")]
    page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY, json.dumps(recs))
    page.open()
    page.wait_screen("main_menu.txt")
    page.wait_until(lambda: page.js("return document.querySelectorAll('#progress td').length")
                    > 0, what="the table")
    cells = page.js("return Array.from(document.querySelectorAll('#progress tr:last-child td'),"
                    "(td) => td.textContent)")
    # results, best rate (the most the course produces), latest rate, latest success
    # (120% held to 100%).
    assert cells == ["sequence", "3", "15300", "70", "100%"], cells
    # Two days on the chart; the undated result on none. The earlier day's success is
    # 90, the later day's -2.5 (drawn at the bottom).
    assert page.js("return document.querySelectorAll('#progress .day-success').length") == 2
    assert page.js("return document.querySelectorAll('#progress .day-rate').length") == 2


def test_the_page_fits_a_laptop_screen_at_2x_with_every_drill_kept(page):
    # 1920x1080 with the browser's own bars: 940 pixels of page.
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 1920, "height": 940, "deviceScaleFactor": 1, "mobile": False})
    page.open()
    now = time.time()
    recs = [{"drill": drill, "language": lang, "level": 1, "row": None, "side": None,
             "number": 1, "keys": 40, "errors": 2, "success_percent": 95.0, "seconds": 20,
             "rate": rate, "ended_at": time.strftime("%Y-%m-%dT%H:%M:%SZ",
                                                     time.gmtime(now - d * 86400)),
             "front_end": "browser"}
            for lang in ("English", "Hebrew")
            for drill, rate in (("key location", None), ("sequence", 100), ("text practice", 120))
            for d in range(0, 45, 2)]
    page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY, json.dumps(recs))
    page.open()
    page.wait_screen("main_menu.txt")
    got = page.js("const c = document.getElementById('screen');"
                  "return [c.style.width, document.documentElement.scrollHeight, innerHeight,"
                  "document.querySelectorAll('#progress tr').length,"
                  "document.querySelectorAll('#progress .day-rate').length]")
    # Two header rows and three drills; days 0, 2, .. 28 of the last 30 on the chart.
    assert got == ["1280px", 940, 940, 5, 15], got


# -- screens that fit ----------------------------------------------------------------

def seed_results(page):
    """Results of every drill in both languages over 45 days in the page's storage
    (a full progress panel), then the page opened again."""
    now = time.time()
    recs = [{"drill": drill, "language": lang, "level": 1, "row": None, "side": None,
             "number": 1, "keys": 40, "errors": 2, "success_percent": 95.0, "seconds": 20,
             "rate": rate, "ended_at": time.strftime("%Y-%m-%dT%H:%M:%SZ",
                                                     time.gmtime(now - d * 86400)),
             "front_end": "browser"}
            for lang in ("English", "Hebrew")
            for drill, rate in (("key location", None), ("sequence", 100), ("text practice", 120))
            for d in range(0, 45, 2)]
    page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY, json.dumps(recs))
    page.open()


# Every element of the page, as [tag#id, left, right, top, bottom] of its box.
PAGE_BOXES = """
    return [...document.body.querySelectorAll('*')].filter((e) => e.getClientRects().length)
        .map((e) => { const r = e.getBoundingClientRect();
                      return [e.tagName + '#' + e.id, r.left, r.right, r.top, r.bottom]; });"""

# Pages narrower than the screen, and a tablet's: (width, height, display pixels to a
# CSS pixel, a phone's or tablet's browser), the canvas's width there and how it is
# drawn: as wide as the page (less the frame) with no pixel lost (pixelated) or
# smoothed where pixels would be lost, whole display pixels a screen pixel where that
# fills most of the page (360 at 2x: 320 CSS pixels, 640 display pixels), on the
# tablet the whole scale of a wide page, and on a phone held sideways the screen as
# high as the page (less the frame).
NARROW_PAGES = [((390, 844, 3, True), 382, "pixelated"),
                ((390, 844, 1, False), 382, "auto"),
                ((360, 740, 2, True), 320, "pixelated"),
                ((768, 1024, 2, True), 640, "pixelated"),
                ((844, 390, 3, True), (390 - 12) * 1.6, "pixelated")]


def test_a_narrow_page_scales_the_screen_to_its_width_and_never_scrolls_sideways(page):
    for (width, height, ratio, mobile), want_w, rendering in NARROW_PAGES:
        page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})
        page.open()
        if page.js("return document.querySelectorAll('#progress tr').length") == 0:
            seed_results(page)
        page.wait_screen("main_menu.txt")
        name = "%dx%d at %dx" % (width, height, ratio)
        # The full panel: two languages, three drills.
        assert page.js("return document.querySelectorAll('#progress tr').length") == 5, name
        got = page.js("""
            const d = document.documentElement, c = document.getElementById('screen');
            const r = c.getBoundingClientRect();
            return {client: d.clientWidth, scroll: d.scrollWidth, body: document.body.scrollWidth,
                    inner: innerWidth, innerH: innerHeight, left: r.left, right: r.right,
                    top: r.top, bottom: r.bottom, w: r.width, h: r.height,
                    rendering: getComputedStyle(c).imageRendering,
                    below: document.getElementById('below').getBoundingClientRect().top};""")
        assert got["client"] == width and got["inner"] == width, (name, got)
        # No sideways scroll, and nothing of the page beyond its sides.
        assert got["scroll"] <= width and got["body"] <= width, (name, got)
        outside = [b for b in page.js(PAGE_BOXES) if b[1] < -0.5 or b[2] > width + 0.5]
        assert not outside, (name, outside)
        # The whole canvas in the view, in the screen's proportions.
        assert 0 <= got["left"] and got["right"] <= width, (name, got)
        assert 0 <= got["top"] and got["bottom"] <= got["innerH"], (name, got)
        assert abs(got["w"] - want_w) < 0.5 and abs(got["w"] / got["h"] - 1.6) < 0.01, (name, got)
        assert got["rendering"] == rendering, (name, got)
        # The help and the panel under the screen.
        assert got["below"] >= got["bottom"], (name, got)


def test_a_touch_screen_is_told_the_course_is_typed_on_a_keyboard(page):
    note = ("const n = document.getElementById('touch-note');"
            "return n.offsetHeight > 0 ? n.textContent : null;")
    page.open()
    page.wait_screen("main_menu.txt")
    assert page.js(note) is None
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                {"enabled": True, "maxTouchPoints": 5})
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
    page.open()
    page.wait_screen("main_menu.txt")
    text = page.js(note)
    assert text and "typed on a keyboard" in text and "מקלדת" in text, text
    # One line, under the screen, and the screen still whole in the view.
    box = page.js("""
        const n = document.getElementById('touch-note').getBoundingClientRect();
        const c = document.getElementById('screen').getBoundingClientRect();
        return [n.top >= c.bottom, n.height, c.bottom <= innerHeight, c.right <= innerWidth];""")
    assert box[0] and box[1] < 30 and box[2] and box[3], box
    # A keyboard: its first key takes the line away, and is the course's key.
    page.keys("1")
    page.wait_screen("lesson_382.txt")
    assert page.js(note) is None


# -- an error you can see ---------------------------------------------------------------

# From before the page's scripts: the tone's starts and stops and the red frame's
# changes, with their times (ms), and the frame's colour when it changed.
SIGN_SPY = """
    window.dkSigns = [];
    const t = () => performance.now();
    const set = AudioParam.prototype.setValueAtTime;
    AudioParam.prototype.setValueAtTime = function (v, at) {
      window.dkSigns.push(['tone', v, t()]);
      return set.call(this, v, at);
    };
    const stop = OscillatorNode.prototype.stop;
    OscillatorNode.prototype.stop = function (...a) {
      window.dkSigns.push(['tone', 0, t()]);
      return stop.apply(this, a);
    };
    document.addEventListener('DOMContentLoaded', () => {
      const f = document.getElementById('frame');
      new MutationObserver(() => {
        const s = getComputedStyle(f);
        window.dkSigns.push(['sign', f.classList.contains('error-sign') ? 1 : 0, t(),
                             s.backgroundColor, s.paddingTop, s.paddingLeft]);
      }).observe(f, {attributes: true, attributeFilter: ['class']});
    });"""


def sign_events(page, n_tones, n_signs):
    """Waits until the spy has n_tones tone changes and n_signs frame changes; then a
    moment of nothing more. Returns (tones, signs)."""
    def got():
        ev = page.js("return window.dkSigns")
        tones = [e for e in ev if e[0] == "tone"]
        signs = [e for e in ev if e[0] == "sign"]
        return (tones, signs) if len(tones) >= n_tones and len(signs) >= n_signs else None
    page.wait_until(got, what="%d tone and %d sign changes" % (n_tones, n_signs))
    # Nothing more may come, and nothing marks that nothing will: a short bounded
    # window in which a stray tone or sign would be recorded.
    time.sleep(0.3)
    return got()


def test_a_wrong_key_lights_the_frame_while_its_tone_sounds(page):
    page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": SIGN_SPY})
    page.open()
    page.wait_screen("main_menu.txt")
    # A key the main menu does not offer: 300 Hz for 100 ms, and the frame lit as long.
    page.keys("x")
    tones, signs = sign_events(page, 2, 2)
    assert [e[1] for e in tones] == [300, 0], tones
    assert [e[1] for e in signs] == [1, 0], signs
    assert signs[0][3] == "rgb(255, 85, 85)" and signs[1][3] == "rgb(0, 0, 0)", signs
    assert signs[0][4] != "0px" and signs[0][5] != "0px", signs
    for tone, sign in zip(tones, signs):
        assert abs(tone[2] - sign[2]) < 30, (tones, signs)
    # A wrong key in text practice: the error tone, two halves of 200 ms with a stop
    # and a start between them, is one sign of 400 ms.
    page.js("window.dkSigns = []")
    lines = open_text_practice(page, "3", "1")
    seq = box_text(lines, 8)
    page.keys("z" if seq[0].upper() != "Z" else "q")
    tones, signs = sign_events(page, 4, 2)
    assert [e[1] for e in tones] == [150, 0, 150, 0], tones
    assert [e[1] for e in signs] == [1, 0], signs
    assert abs(signs[0][2] - tones[0][2]) < 30 and abs(signs[1][2] - tones[3][2]) < 30, \
        (tones, signs)
    lit = signs[1][2] - signs[0][2]
    assert 390 <= lit <= 1000, (lit, signs)
    print("the frame lit for %.0f ms of the 400 ms error tone" % lit)
    # The screen is the course's: the error counted, nothing drawn over it.
    assert page.js("return getComputedStyle(document.getElementById('frame'))"
                   ".backgroundColor") == "rgb(0, 0, 0)"


# -- the page offline -------------------------------------------------------------------

def copy_site(page):
    """A copy of the built site in a folder of the test's, served on a port of its own."""
    d = os.path.join(page.temp_dir(), "site")
    shutil.copytree(weblib.ARGS.site, d)
    return d, weblib.Server(d)


def visit(page, url):
    page.driver.get(url)
    page.wait_until(lambda: page.js("return !!(window.dkStats && window.dkStats.frames)"),
                    what="the first frame of " + url)


def kept_versions(page):
    """Once the page's service worker is active: the names of the caches of the site."""
    return page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        navigator.serviceWorker.ready.then(() => caches.keys()).then(done, (e) => done(String(e)));""")


def cache_name(site):
    with open(os.path.join(site, "sw.js")) as f:
        return re.search(r"^const CACHE = '([^']+)';$", f.read(), re.M).group(1)


def test_after_one_visit_the_page_loads_and_runs_without_the_network(page):
    site, server = copy_site(page)
    try:
        visit(page, server.url)
        page.wait_screen("main_menu.txt")
        page.wait_until(lambda: kept_versions(page) == [cache_name(site)],
                        what="the site kept by its service worker")
    finally:
        server.close()
    # The network gone (the port refuses): the page comes from the cache and runs.
    visit(page, server.url)
    page.wait_screen("main_menu.txt")
    assert page.js("return !!navigator.serviceWorker.controller")
    page.keys("1")
    page.wait_screen("lesson_382.txt")
    # A page asked for with a query is the page too.
    visit(page, server.url + "index.html?from=home")
    page.wait_screen("main_menu.txt")


def test_a_new_version_of_the_site_replaces_the_old_on_the_next_visit(page):
    site, server = copy_site(page)
    old = cache_name(site)
    try:
        visit(page, server.url)
        page.wait_until(lambda: kept_versions(page) == [old], what="the first version kept")
        # A new version published: another page, and its worker with another cache.
        new = old + "x"
        with open(os.path.join(site, "index.html")) as f:
            html = f.read()
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write(html.replace("<title>Daktilorama</title>",
                                 "<title>Daktilorama</title><meta name=\"dk-site\" content=\"2\">"))
        with open(os.path.join(site, "sw.js")) as f:
            sw = f.read()
        with open(os.path.join(site, "sw.js"), "w") as f:
            f.write(sw.replace("'%s'" % old, "'%s'" % new))
        marker = "const m = document.querySelector('meta[name=dk-site]'); return m && m.content;"
        visit(page, server.url)
        assert page.js(marker) == "2"
        page.wait_until(lambda: kept_versions(page) == [new], what="the new version kept")
    finally:
        server.close()
    visit(page, server.url)
    assert page.js(marker) == "2"
    page.wait_screen("main_menu.txt")


def test_the_site_keeps_all_its_files_and_can_be_installed(page):
    site = weblib.ARGS.site
    with open(os.path.join(site, "sw.js")) as f:
        sw = f.read()
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                           "CMakeLists.txt")) as f:
        version = re.search(r"project\(daktilorama VERSION ([0-9.]+)", f.read()).group(1)
    # The cache is named after the program's version and a hash of the site.
    assert re.fullmatch(r"daktilorama-%s-[0-9a-f]{12}" % re.escape(version), cache_name(site))
    files = json.loads(re.search(r"^const FILES = (\[.*\]);$", sw, re.M).group(1).replace("'", '"'))
    assert sorted(files) == sorted(["./"] + [f for f in os.listdir(site) if f != "sw.js"]), files
    with open(os.path.join(site, "manifest.webmanifest")) as f:
        manifest = json.load(f)
    assert manifest["name"] == "Daktilorama", manifest
    assert all(os.path.isfile(os.path.join(site, i["src"])) for i in manifest["icons"]), manifest
    page.open()
    page.wait_screen("main_menu.txt")
    page.wait_until(lambda: kept_versions(page), what="the service worker")
    errors = page.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
    assert errors.get("installabilityErrors") == [], errors


def old_record(n, **kw):
    """A result as an earlier page kept it in local storage."""
    r = {"drill": "sequence", "language": "Hebrew", "level": 1, "row": None, "side": None,
         "number": n, "keys": 40, "errors": n % 3, "success_percent": 100.0 - n % 3 * 2.5,
         "seconds": 20, "rate": 120, "ended_at": "2026-12-%02dT10:00:00Z" % (n % 28 + 1),
         "front_end": "browser"}
    r.update(kw)
    return r


def without_uids(recs):
    """The records, each as a text without its uid (numbers as floats: JavaScript has
    no 95.0), in one order."""
    def same(v):
        return float(v) if isinstance(v, (int, float)) and not isinstance(v, bool) else v
    return sorted(json.dumps({k: same(v) for k, v in r.items() if k != "uid"}, sort_keys=True)
                  for r in recs)


def test_results_in_local_storage_are_moved_once_without_loss(page):
    page.open()
    # 300 results, two of them alike in every field (both kept), one with a Hebrew
    # name and quotes where a name would be, one from a key-location series.
    old = [old_record(n) for n in range(300)]
    old.append(dict(old[7]))
    old.append(old_record(1000, front_end='he "שלום", \\ </svg>'))
    old.append(old_record(1001, drill="key location", row=2, side="R", seconds=None,
                          rate=None))
    page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY, json.dumps(old))
    page.open()
    page.wait_until(lambda: page.js("return localStorage.getItem(arguments[0]) === null",
                                    RESULTS_KEY), what="local storage emptied")
    recs = stored_results(page)
    want = [dict(r, keystrokes=None) for r in old]
    assert without_uids(recs) == without_uids(want)
    assert len({r["uid"] for r in recs}) == len(old)
    assert notice_text(page) == ""
    rows = page.js("return document.querySelectorAll('#progress tr').length")
    assert rows == 4, rows  # two header rows, key location and sequence
    # Moved once: a reload moves nothing again, and the same value put back (as an
    # older page in another tab might) is not added twice.
    page.open()
    page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY, json.dumps(old))
    page.open()
    page.wait_until(lambda: page.js("return localStorage.getItem(arguments[0]) === null",
                                    RESULTS_KEY), what="local storage emptied again")
    assert without_uids(stored_results(page)) == without_uids(want)


# Stored local-storage values: lists with blanks in them are parsed (empty: nothing
# to move); anything that is not a list of records is left as it is, with a notice.
STORED_VALUES = [
    ("[ ]", True),
    ("[\n]", True),
    ("\t[\r\n  ]\n", True),
    ('"[\\n]"', False),
    ("null", False),
    ("[1, 2]", False),
    ("{}", False),
    ("[{}", False),
]


def test_stored_values_are_parsed_and_what_is_not_ours_is_left_aside(page):
    for value, moved in STORED_VALUES:
        page.open()
        page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY, value)
        page.open()
        page.wait_screen("main_menu.txt")
        if moved:
            page.wait_until(lambda: page.js("return localStorage.getItem(arguments[0]) === null",
                                            RESULTS_KEY), what="%r moved" % value)
            assert notice_text(page) == "", value
        else:
            page.wait_until(lambda: notice_text(page), what="the notice for %r" % value)
            assert "left there as they are" in notice_text(page), value
            assert page.js("return localStorage.getItem(arguments[0])", RESULTS_KEY) == value
        assert stored_results(page) is None, value
    # With the last value left aside, and with an empty list: results are kept, and
    # the value aside is still as it was.
    for value in ("null", "[ ]"):
        page.open()
        page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY, value)
        page.driver.execute_async_script(
            "const r = indexedDB.deleteDatabase('daktilorama');"
            "r.onsuccess = r.onerror = arguments[arguments.length - 1];")
        page.open()
        page.wait_screen("main_menu.txt")
        finish_practice_exercise(page)
        page.wait_until(lambda: kept_count(page) == 1, what="the result (%r)" % value)
        assert len(stored_results(page)) == 1, value
        left = page.js("return localStorage.getItem(arguments[0])", RESULTS_KEY)
        assert left == (value if value == "null" else None), (value, left)
        page.keys(Keys.ENTER)
        lines = wait_pointer(page, 13, what="the second exercise")
        type_sequence(page, box_text(lines, 12))
        page.wait_until(lambda: kept_count(page) == 2, what="the second result (%r)" % value)
        assert len(stored_results(page)) == 2, value


# Key events for the characters of a sequence, as KeyboardEvent codes.
def key_code(ch):
    if ch.isalpha():
        return "Key" + ch.upper(), ch.isupper()
    if ch.isdigit():
        return "Digit" + ch, False
    return {" ": ("Space", False), ",": ("Comma", False), ".": ("Period", False),
            ";": ("Semicolon", False), "'": ("Quote", False), "/": ("Slash", False),
            "-": ("Minus", False), "!": ("Digit1", True), "?": ("Slash", True),
            ":": ("Semicolon", True), '"': ("Quote", True)}[ch]


def test_two_tabs_finishing_in_the_same_millisecond_both_keep_theirs(page):
    first = page.driver.current_window_handle
    page.driver.switch_to.new_window("window")
    second = page.driver.current_window_handle
    for rnd in range(3):
        lasts = {}
        for h in (first, second):
            page.driver.switch_to.window(h)
            page.open()
            page.wait_screen("main_menu.txt")
            lines = open_text_practice(page, "3", "1")
            seq = box_text(lines, 8)
            type_sequence(page, seq[:-1])
            lasts[h] = key_code(seq[-1])
        # Both last keys at one moment, by the clock the tabs share.
        at = page.js("return Date.now()") + 3000
        for h in (first, second):
            page.driver.switch_to.window(h)
            code, shift = lasts[h]
            page.js("""
                const [at, code, shift] = arguments;
                setTimeout(() => {
                  while (Date.now() < at) {}
                  window.dkFinishedAt = Date.now();
                  document.dispatchEvent(new KeyboardEvent('keydown',
                      {code: code, shiftKey: shift, bubbles: true}));
                }, at - Date.now() - 1200);""", at, code, shift)
        times = []
        for h in (first, second):
            page.driver.switch_to.window(h)
            page.wait_until(lambda: page.js("return window.dkStats.results") == 1,
                            what="the result of round %d" % rnd)
            times.append(page.js("return window.dkFinishedAt"))
        # The same millisecond, but for the few a loaded machine may hold a tab back.
        assert all(at <= t <= at + 5 for t in times), (times, at)
        print("round %d: the last keys at +%d and +%d ms" % (rnd, times[0] - at, times[1] - at))
        assert len(stored_results(page)) == 2 * (rnd + 1), rnd


def test_a_practice_file_over_64_kb_is_read_as_its_first_64_kb(page):
    page.open()
    page.wait_for(MAIN_MENU_MARK)
    d = page.temp_dir()
    big = os.path.join(d, "fl2.eng")
    with open(big, "w", newline="") as f:
        f.write("big file\r\n" + ("x" * 40 + "\r\n") * 1700)  # 71410 bytes
    cls, msg = load_file(page, big)
    assert cls == "taken" and "fl2.eng" in msg and "first 64 KB" in msg, msg
    # The file the program is given is the first 65536 bytes.
    page.js("window.dkBeforeStart = [(fs) => { window.dkSize ="
            " fs.stat('/course/fl2.eng').size; }];")
    page.keys("9")
    page.wait_for(ENDED_MARK)
    page.keys("x")
    page.wait_screen("main_menu.txt")
    assert page.js("return window.dkSize") == 65536
    lines = open_text_practice(page, "3", "2")
    assert box_text(lines, 8) == "big file", box_text(lines, 8)
    # A file of 64 KB exactly is taken whole, without the words.
    exact = os.path.join(d, "fl3.eng")
    with open(exact, "wb") as f:
        f.write(b"y" * 65536)
    cls, msg = load_file(page, exact)
    assert cls == "taken" and "first 64 KB" not in msg, msg


def download_csv(page):
    """Clicks the download button; returns the file's text."""
    d = page.temp_dir()
    page.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow",
                                                             "downloadPath": d})
    page.driver.find_element(By.ID, "csv-out").click()
    path = os.path.join(d, "daktilorama-results.csv")
    page.wait_until(lambda: os.path.isfile(path) and os.path.getsize(path) > 0,
                    what="the downloaded file")
    with open(path, newline="") as f:
        return f.read()


def import_csv(page, path):
    page.js("document.getElementById('store-msg').textContent = ''")
    page.driver.find_element(By.ID, "csv-in").send_keys(path)
    return page.wait_until(lambda: page.js(
        "const m = document.getElementById('store-msg'); return m.textContent && "
        "[m.className, m.textContent];"), what="the import message")


def test_csv_download_and_import_keep_every_result_once(page):
    page.open()
    old = [old_record(n) for n in range(5)]
    # Text a spreadsheet would run, and a quote and a comma.
    old[1]["front_end"] = "=cmd|' /C calc'!A0"
    old[2]["front_end"] = "@SUM(1+1)*cmd"
    old[3]["front_end"] = '-2+3, "x"'
    page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY, json.dumps(old))
    page.open()
    page.wait_screen("main_menu.txt")
    finish_practice_exercise(page)
    page.wait_until(lambda: kept_count(page) == 1, what="the result kept")
    before = stored_results(page)
    assert len(before) == 6
    text = download_csv(page)
    import csv
    import io
    rows = list(csv.reader(io.StringIO(text)))
    assert rows[0][:3] == ["uid", "drill", "language"] and len(rows) == 7, rows
    fields = [f for row in rows[1:] for f in row]
    assert not [f for f in fields if f[:1] in ("=", "+", "@", "\t", "\r")
                or f[:1] == "-" and not re.fullmatch(r"-?[0-9.e+-]+", f)], fields
    assert "'=cmd|' /C calc'!A0" in fields and "'-2+3, \"x\"" in fields
    # The same file again: nothing added.
    d = page.temp_dir()
    path = os.path.join(d, "results.csv")
    with open(path, "w", newline="") as f:
        f.write(text)
    cls, msg = import_csv(page, path)
    assert cls == "taken" and "0 results added, 6 already here" in msg, msg
    assert without_uids(stored_results(page)) == without_uids(before)
    # Into an empty store (another browser): every result back as it was, keys too.
    page.driver.execute_async_script(
        "const r = indexedDB.deleteDatabase('daktilorama');"
        "r.onsuccess = r.onerror = arguments[arguments.length - 1];")
    page.open()
    page.wait_screen("main_menu.txt")
    assert stored_results(page) is None
    cls, msg = import_csv(page, path)
    assert cls == "taken" and "6 results added, 0 already here" in msg, msg
    after = stored_results(page)
    assert sorted(json.dumps(r, sort_keys=True) for r in after) == \
        sorted(json.dumps(r, sort_keys=True) for r in before)
    assert page.js("return document.querySelectorAll('#progress tr').length") == 4


# Files that are not a download of the page: refused, the store as it was.
FOREIGN_FILES = [
    ("notes.csv", "a,b,c\r\n1,2,3\r\n"),
    ("empty.csv", ""),
    ("report.csv", "language,drill,level,number,keys,errors,success_percent,rate\r\n"
     "English,sequence,1,1,40,0,100,120\r\n"),
    ("bad-row.csv", None),  # our header, a row with a rate that is not a number
    ("unclosed.csv", None),  # our header, a quote never closed
    ("binary.csv", "\x00\x01\x02PK\x03\x04"),
]


def test_a_file_that_is_not_ours_is_refused_and_nothing_changes(page):
    page.open()
    page.js("localStorage.setItem(arguments[0], arguments[1])", RESULTS_KEY,
            json.dumps([old_record(n) for n in range(3)]))
    page.open()
    page.wait_screen("main_menu.txt")
    before = stored_results(page)
    good = download_csv(page).split("\r\n")
    d = page.temp_dir()
    for name, text in FOREIGN_FILES:
        if name == "bad-row.csv":
            row = good[1].split(",")
            row[11] = "fast"
            text = "\r\n".join([good[0], good[1].replace("sequence", "sequence"), ",".join(row)])
            text = text.replace(good[1].split(",")[0], "0" * 32, 1)
        elif name == "unclosed.csv":
            text = good[0] + "\r\n" + good[1].replace(",sequence,", ',"sequence,')
        path = os.path.join(d, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        cls, msg = import_csv(page, path)
        assert cls == "refused" and name in msg and "not" in msg, (name, msg)
        assert stored_results(page) == before, name


def key_bytes(expected_key, expected, typed_key, typed, right, ms):
    """One judged key as the program stores it, in hex."""
    return keystrokes.encode_key(expected_key, ord(expected), typed_key, ord(typed), right,
                                 ms).hex()


def heatmap(page):
    """The page's heatmaps: language -> {key number: [shade, fill, legend, typed]}, and
    the weakest keys' lines."""
    return page.js("""
        const out = {};
        for (const svg of document.querySelectorAll('#progress svg.heatmap')) {
          const keys = {};
          for (const g of svg.querySelectorAll('g.key'))
            keys[g.dataset.key] = [Number(g.dataset.shade), g.querySelector('rect')
                .getAttribute('fill'), (g.querySelector('text') || {}).textContent || '',
                Number(g.dataset.typed)];
          out[svg.dataset.language] = keys;
        }
        return [out, Array.from(document.querySelectorAll('#progress .weakest li'),
                                (li) => li.textContent)];""")


def test_the_heatmap_is_drawn_from_the_model_after_an_exercise(page):
    page.open()
    page.wait_screen("main_menu.txt")
    assert heatmap(page) == [{}, []]
    # Keys from another browser: F fast and right 30 times, J 30 times with 12 wrong
    # (typed as K), Hebrew ש slow: shaded strong, very weak, weak; J first of the weak.
    f = "".join(key_bytes(24, "F", 24, "F", True, 300) for _ in range(30))
    j = "".join(key_bytes(27, "J", 28 if n % 5 < 2 else 27, "K" if n % 5 < 2 else "J",
                          n % 5 >= 2, 300) for n in range(30))
    shin = "".join(key_bytes(21, "\x99", 21, "\x99", True, 1500) for _ in range(30))
    head = ("uid,drill,language,level,row,side,number,keys,errors,success_percent,seconds,"
            "rate,ended_at,front_end,keystrokes")
    lines = [head,
             "a1,sequence,English,1,,,1,60,12,80,20,180,2026-12-01T10:00:00Z,browser," + f + j,
             "a2,sequence,Hebrew,1,,,1,30,0,100,45,40,2026-12-01T11:00:00Z,browser," + shin]
    path = os.path.join(page.temp_dir(), "keys.csv")
    with open(path, "w", newline="") as fh:
        fh.write("\r\n".join(lines) + "\r\n")
    cls, msg = import_csv(page, path)
    assert cls == "taken" and "2 results added" in msg, msg
    # One language at a time, the latest practised first; a button shows the other.
    maps, he_weak = page.wait_until(lambda: (lambda h: h if "Hebrew" in h[0] else None)(
        heatmap(page)), what="the Hebrew heatmap")
    assert list(maps) == ["Hebrew"], maps
    he = maps["Hebrew"]
    assert any(w.startswith("ש: 40 keys/min, 0% errors") for w in he_weak), he_weak
    page.driver.find_element(By.CSS_SELECTOR, "#progress .keys-language").click()
    maps, weak = heatmap(page)
    assert list(maps) == ["English"], maps
    en = maps["English"]
    assert len(en) == len(he) == 41
    assert [en[str(k)][2] for k in (11, 21, 24, 27, 30)] == ["Q", "A", "F", "J", ";"], en
    assert en["24"] == [0, "#ffffd7", "F", 30], en["24"]
    assert en["27"][0] >= 2 and en["27"][1] in ("#ffaf5f", "#d75f00"), en["27"]
    assert he["21"][0] >= 2 and he["21"][2] == "ש", he["21"]
    # Keys not typed 20 times: grey.
    assert {tuple(v[:2]) for k, v in en.items() if k not in ("24", "27")} == {(-1, "#d0d0d0")}
    assert weak[0].startswith("J: ") and "typed instead: K" in weak[0], weak
    # After an exercise the heatmap is drawn again, with the exercise's keys counted.
    finish_practice_exercise(page)
    page.wait_until(lambda: kept_count(page) == 1, what="the result kept")
    rec = [r for r in stored_results(page) if r["uid"] not in ("a1", "a2")][0]
    typed = sum(v[3] for v in en.values())
    # Text practice file 1 is letters, ";" and spaces: every key on the picture.
    ours = len(keystrokes.decode_keys(bytes.fromhex(rec["keystrokes"])))
    assert ours == rec["keys"] > 0, rec
    maps, _ = heatmap(page)
    assert sum(v[3] for v in maps["English"].values()) == typed + ours, (typed, ours)


WEAK_TITLE = "  :םישלח םישקמ"  # "weak keys:", screen order
HEBREW_LETTERS = "/'קראטוןםפשדגכעיחלךףזסבהנמצתץ."  # keys 11 to 40
ENGLISH_LETTERS = "QWERTYUIOPASDFGHJKL;ZXCVBNM,./"


def cp862(ch):
    return chr(0x80 + ord(ch) - 0x5D0) if "\u05d0" <= ch <= "\u05ea" else ch


def test_the_weak_keys_button_and_address_start_the_weak_key_drill(page):
    # Too few keys: the last screen says which drills to do first, then the course.
    page.open("#weak-keys")
    lines = page.wait_for("Too few Hebrew keys recorded")
    assert any("key-location and sequence drills first" in l for l in lines), lines
    page.keys("x")
    page.wait_screen("main_menu.txt")
    assert page.js("return location.hash") == ""
    # Hebrew keys from another browser: ש (on A) slow, the others fast, 25 each.
    keys = "".join(key_bytes(k, cp862(HEBREW_LETTERS[k - 11]), k,
                             cp862(HEBREW_LETTERS[k - 11]), True, 1500 if k == 21 else 300)
                   for k in range(11, 41) for _ in range(25))
    head = ("uid,drill,language,level,row,side,number,keys,errors,success_percent,seconds,"
            "rate,ended_at,front_end,keystrokes")
    path = os.path.join(page.temp_dir(), "hebrew.csv")
    with open(path, "w", newline="") as fh:
        fh.write(head + "\r\nh1,sequence,Hebrew,2,,,1,750,0,100,300,150,"
                 "2026-12-01T10:00:00Z,terminal," + keys + "\r\n")
    cls, msg = import_csv(page, path)
    assert cls == "taken", msg
    page.driver.find_element(By.ID, "weak-drill").click()
    lines = page.wait_for(WEAK_TITLE)
    assert page.js("return location.hash") == "#weak-keys"
    assert cells(lines, 3, 3, 43).endswith("ש" + WEAK_TITLE), cells(lines, 3, 3, 43)
    lines = wait_pointer(page, 9)
    seq = box_text(lines, 8)
    assert all("ש" in run for run in seq.split(" ")), seq
    # Typed off the screen (Hebrew reads from the right): a 'weak keys' result, kept.
    by_letter = dict(zip(HEBREW_LETTERS, ENGLISH_LETTERS.lower()))
    page.keys(*[by_letter.get(c, c) for c in reversed(seq)], pace=0.05)
    lines = page.wait_for(END_MARK)
    assert cells(lines, 9, 67, 6).strip() == "0", "\n".join(lines)
    page.wait_until(lambda: kept_count(page) == 1, what="the weak-key result")
    rec = [r for r in stored_results(page) if r["drill"] == "weak keys"]
    assert len(rec) == 1 and rec[0]["language"] == "Hebrew", rec
    assert rec[0]["keys"] == len(seq) and \
        len(keystrokes.decode_keys(bytes.fromhex(rec[0]["keystrokes"]))) == len(seq), rec
    assert "weak keys" in panel_text(page), panel_text(page)


def test_the_page_fits_a_laptop_screen_at_2x_with_keys_of_both_languages(page):
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 1920, "height": 940, "deviceScaleFactor": 1, "mobile": False})
    page.open()
    keys = "".join(key_bytes(24, "F", 24, "F", True, 300) for _ in range(30))
    head = ("uid,drill,language,level,row,side,number,keys,errors,success_percent,seconds,"
            "rate,ended_at,front_end,keystrokes")
    path = os.path.join(page.temp_dir(), "both.csv")
    with open(path, "w", newline="") as fh:
        fh.write(head + "\r\n" + "".join(
            "%s,%s,%s,1,,,1,30,0,100,10,180,2026-12-01T10:00:00Z,browser,%s\r\n"
            % (uid, drill, lang, keys) for uid, lang in (("e1", "English"), ("h1", "Hebrew"))
            for drill in ("sequence",)))
    cls, msg = import_csv(page, path)
    assert cls == "taken", msg
    page.open()
    page.wait_until(lambda: page.js("return document.querySelectorAll('svg.heatmap').length"),
                    what="the heatmap")
    got = page.js("return [document.getElementById('screen').style.width,"
                  "document.documentElement.scrollHeight, innerHeight,"
                  "document.querySelectorAll('#progress .keys-language').length]")
    assert got == ["1280px", 940, 940, 1], got


if __name__ == "__main__":
    weblib.main(globals())
