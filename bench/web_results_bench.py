#!/usr/bin/env python3
"""The cost of keeping a result in the browser page, in headless Chromium: for a
storage already holding 0, 1 000 and 10 000 results, short text-practice exercises
(a practice file of two-key lines, dropped on the page) are typed, and for the key
that ends each one it measures the key event to the result row drawn on the canvas,
the key event to the result stored, the storage write itself (the wrapped
Storage.setItem) and the progress panel's redraw. The baseline, in the same run, is
the key event to its frame of the typed keys that end no exercise.

    scripts/web.sh && /usr/bin/python3 bench/web_results_bench.py --site build-web/site

Nothing passes or fails; it prints a table.
"""

import argparse
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import weblib  # noqa: E402

PROBE = """
(() => {
  const c = window.dkBench = {draws: [], keys: [], sets: []};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) {
    put.apply(this, a);
    c.draws.push(performance.now());
  };
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (...a) {
    const t0 = performance.now();
    set.apply(this, a);
    c.sets.push([t0, performance.now() - t0, a[1].length]);
  };
  window.addEventListener('keydown', () => c.keys.push(performance.now()), true);
})();
"""

KEY = "daktilorama.results"
LINES = 8  # exercises per practice file


def fixture(n):
    day = time.time() - 40 * 86400
    return json.dumps([{"drill": "text practice", "language": "English", "level": 1, "row": None,
                        "side": None, "number": i % 8 + 1, "keys": 40, "errors": i % 3,
                        "success_percent": 97.5, "seconds": 20, "rate": 120 + i % 50,
                        "ended_at": time.strftime("%Y-%m-%dT%H:%M:%SZ",
                                                  time.gmtime(day + i * 300)),
                        "front_end": "browser"} for i in range(n)])


def run(page, stored, out):
    from selenium.webdriver.common.keys import Keys
    page.open()
    page.js("localStorage.clear(); if (arguments[0]) localStorage.setItem(arguments[1], "
            "arguments[0]);", fixture(stored) if stored else "", KEY)
    page.open()
    page.wait_for("Daktilorama")
    page.js("""
        const dt = new DataTransfer();
        dt.items.add(new File([arguments[0]], 'fl7.eng'));
        document.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true,
                                                      cancelable: true}));""",
            "".join("%s%s\r\n" % (chr(97 + i), chr(98 + i)) for i in range(LINES)))
    page.wait_until(lambda: "fl7.eng" in page.js(
        "return document.getElementById('file-msg').textContent"), what="the file")
    page.keys("3")
    page.wait_for("י נ ש מ   ט י ר פ ת")
    page.keys("6")
    page.wait_for("ליגרת רפסמ שקה")
    page.keys("7")
    page.wait_for(":תויתואה םע ףצר לוגרת")
    for i in range(4):  # the box of the screen holds four exercises
        row = 9 + 4 * i
        page.wait_until(lambda: "▲" in page.screen()[row - 1][2:45], what="exercise %d" % i)
        k0 = page.js("return window.dkBench.keys.length")
        text = page.screen()[row - 2][2:45].strip(" ")
        page.keys(*text, pace=0.08)
        page.wait_until(lambda: page.js("return window.dkBench.sets.length") > i,
                        what="the result stored")
        time.sleep(0.1)
        b = page.js("return window.dkBench")
        keys = b["keys"][k0:]
        end = keys[-1]
        for k, nxt in zip(keys[:-1], keys[1:]):
            after = [t for t in b["draws"] if k <= t < nxt]
            if after:
                out["typed"].append(after[-1] - k)
        set_at, set_ms, chars = b["sets"][i]
        row_drawn = max(t for t in b["draws"] if end <= t < set_at)
        stats = page.js("return window.dkStats")
        if i > 0:  # the first result runs the code for the first time
            out["row"].append(row_drawn - end)
            out["stored"].append(set_at + set_ms - end)
            out["set"].append(set_ms)
            out["panel"].append(stats["panelMs"])
        out["chars"] = chars
        page.keys(Keys.ENTER)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--site", default="build-web/site")
    a = p.parse_args()
    server = weblib.Server(a.site)
    page = weblib.Page(server.url, weblib.find_chromium(), None)
    page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
    results = {}
    try:
        for n in (0, 1000, 10000):
            out = {"typed": [], "row": [], "stored": [], "set": [], "panel": []}
            run(page, n, out)
            results[n] = out
    finally:
        page.close()
        server.close()
    typed = [v for o in results.values() for v in o["typed"]]
    base = statistics.median(typed)
    print("baseline: a typed key to its frame, median %.2f ms (%d keys)" % (base, len(typed)))
    print()
    print("| results stored before | stored text, chars | exercise-ending key to row drawn, ms "
          "| key to result stored, ms | setItem, ms | setItem / baseline | panel redraw, ms |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for n, o in results.items():
        med = statistics.median
        print("| %d | %d | %.2f | %.2f | %.2f | %.1f | %.2f |" % (
            n, o["chars"], med(o["row"]), med(o["stored"]), med(o["set"]),
            med(o["set"]) / base if base else 0, med(o["panel"])))


if __name__ == "__main__":
    main()
