#!/usr/bin/env python3
"""The cost of keeping a result in the browser page, in headless Chromium: for a
store already holding 0, 1 000 and 10 000 results without keys (moved from local
storage), and 3 000 results of 1 000 keys each (a year of keys, imported as CSV),
short text-practice exercises (a practice file of two-key lines, dropped on the page)
are typed, and for the key that ends each one it measures the key event to the result
row drawn on the canvas, the key event to the result stored, the store's own time
(dkStats.storeMs: the IndexedDB transaction) and the progress panel's redraw (the key
model over every stored key included). The baseline, in the same run, is the key
event to its frame of the typed keys that end no exercise.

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
  const c = window.dkBench = {draws: [], keys: []};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) {
    put.apply(this, a);
    c.draws.push(performance.now());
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


CSV_HEAD = ("uid,drill,language,level,row,side,number,keys,errors,success_percent,seconds,"
            "rate,ended_at,front_end,keystrokes")


def year_of_keys(path, results=3000, per=1000):
    """A CSV of the page's with `results` results of `per` English keys each."""
    day = time.time() - 365 * 86400
    with open(path, "w", newline="") as f:
        f.write(CSV_HEAD + "\r\n")
        for i in range(results):
            keys = bytearray()
            for j in range(per):
                k = 11 + (i * 7 + j * 13) % 30
                # 'A' expected and typed right on key k (the program's stored form:
                # the two characters, then the keys, right and the milliseconds).
                ms = 356 + (i + j) % 150
                keys += bytes([65, 65]) + (k | k << 6 | 1 << 12 | ms << 13).to_bytes(3, "little")
            f.write("y%d,sequence,English,1,,,1,%d,0,100,300,200,%s,browser,%s\r\n" % (
                i, per, time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(day + i * 10000)),
                keys.hex()))


def run(page, stored, out):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    page.open()
    page.driver.execute_async_script(
        "localStorage.clear(); const r = indexedDB.deleteDatabase('daktilorama');"
        "r.onsuccess = r.onerror = arguments[arguments.length - 1];")
    if stored == "year":
        page.open()
        path = os.path.join(page.temp_dir(), "year.csv")
        year_of_keys(path)
        page.driver.find_element(By.ID, "csv-in").send_keys(path)
        page.wait_until(lambda: "added" in page.js(
            "return document.getElementById('store-msg').textContent"), timeout=300,
            what="the year imported")
    elif stored:
        page.js("localStorage.setItem(arguments[1], arguments[0]);", fixture(stored), KEY)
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
        page.wait_until(lambda: page.js("return window.dkStats.results") > i,
                        what="the result stored")
        time.sleep(0.1)
        b = page.js("return window.dkBench")
        keys = b["keys"][k0:]
        end = keys[-1]
        for k, nxt in zip(keys[:-1], keys[1:]):
            after = [t for t in b["draws"] if k <= t < nxt]
            if after:
                out["typed"].append(after[-1] - k)
        stats = page.js("return window.dkStats")
        row_drawn = max(t for t in b["draws"] if end <= t < stats["storedAt"])
        if i > 0:  # the first result runs the code for the first time
            out["row"].append(row_drawn - end)
            out["stored"].append(stats["storedAt"] - end)
            out["set"].append(stats["storeMs"])
            out["panel"].append(stats["panelMs"])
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
        for n in (0, 1000, 10000, "year"):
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
    print("| results stored before | exercise-ending key to row drawn, ms "
          "| key to result stored, ms | store, ms | store / baseline | panel redraw, ms |")
    print("|---|---:|---:|---:|---:|---:|")
    for n, o in results.items():
        med = statistics.median
        name = "3000 with 1000 keys each" if n == "year" else str(n)
        print("| %s | %.2f | %.2f | %.2f | %.1f | %.2f |" % (
            name, med(o["row"]), med(o["stored"]), med(o["set"]),
            med(o["set"]) / base if base else 0, med(o["panel"])))

if __name__ == "__main__":
    main()
