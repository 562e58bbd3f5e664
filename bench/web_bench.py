#!/usr/bin/env python3
"""The browser build's page against a baseline page in the same run, in headless
Chromium on loopback: what the page loads (gzip), navigation to the main menu
drawn, idle at the main menu (timers, animation frames, draws, script time), and a
key event to its canvas update.

The baseline is a blank page of the same shape: a 640x400 canvas that draws one
black frame on load and, at each key, one 8x16 cell with putImageData in the key
handler itself (the floor of a key's way to the canvas in this browser).

    scripts/web.sh && /usr/bin/python3 bench/web_bench.py --site build-web/site

Needs Debian's chromium, chromium-driver and python3-selenium (scripts/setup.sh
--test). Nothing passes or fails; it prints a table, --json FILE keeps the figures.
"""

import argparse
import gzip
import json
import os
import statistics
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import weblib  # noqa: E402

BASELINE_HTML = """<!doctype html>
<html><head><meta charset="utf-8"><title>baseline</title><link rel="icon" href="data:,">
<style>html,body{margin:0;height:100%;background:#000}body{display:flex;align-items:center;
justify-content:center}canvas{image-rendering:pixelated}</style></head>
<body><canvas id="screen" width="640" height="400"></canvas>
<script>
const ctx = document.getElementById('screen').getContext('2d', {alpha: false});
const full = new ImageData(640, 400);
for (let i = 3; i < full.data.length; i += 4) full.data[i] = 255;
ctx.putImageData(full, 0, 0);
const cell = new ImageData(8, 16);
let n = 0;
document.addEventListener('keydown', (e) => {
  if (e.ctrlKey || e.altKey || e.metaKey) return;
  for (let i = 0; i < cell.data.length; i += 4) {
    cell.data[i] = cell.data[i + 1] = cell.data[i + 2] = (n & 1) ? 170 : 0;
    cell.data[i + 3] = 255;
  }
  ctx.putImageData(cell, (n++ % 80) * 8, 0);
  e.preventDefault();
});
</script></body></html>
"""

# Counts timers and animation frames and times every canvas draw and key event, from
# before any script of the page runs.
PROBE = """
(() => {
  const c = window.dkBench = {timeouts: 0, intervals: 0, rafs: 0, draws: [], keys: []};
  const st = window.setTimeout;
  window.setTimeout = function (...a) { c.timeouts++; return st.apply(this, a); };
  const si = window.setInterval;
  window.setInterval = function (...a) { c.intervals++; return si.apply(this, a); };
  const raf = window.requestAnimationFrame;
  window.requestAnimationFrame = function (...a) { c.rafs++; return raf.apply(this, a); };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (img, x, y, ...rest) {
    put.call(this, img, x, y, ...rest);
    c.draws.push([performance.now(), x, y, img.width, img.height]);
  };
  window.addEventListener('keydown', () => c.keys.push(performance.now()), true);
})();
"""


def pct(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100.0 * (len(v) - 1))))]


class Bench:
    def __init__(self, site):
        self.root = tempfile.mkdtemp(prefix="dk-web-bench-")
        os.symlink(os.path.abspath(site), os.path.join(self.root, "site"))
        os.mkdir(os.path.join(self.root, "baseline"))
        with open(os.path.join(self.root, "baseline", "index.html"), "w") as f:
            f.write(BASELINE_HTML)
        self.server = weblib.Server(self.root)
        self.page = weblib.Page(self.server.url, weblib.find_chromium(), None)
        d = self.page.driver
        d.execute_cdp_cmd("Network.enable", {})
        d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        d.execute_cdp_cmd("Performance.enable", {})
        d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})

    def close(self):
        self.page.close()
        self.server.close()

    def js(self, s, *a):
        return self.page.js(s, *a)

    def open(self, which):
        self.page.driver.get(self.server.url + which + "/")
        self.page.wait_until(lambda: self.js("return window.dkBench.draws.length > 0"),
                             what="the first draw of " + which)
        if which == "site":
            self.page.wait_for("Daktilorama")

    def loaded_bytes(self, which):
        """(files, raw bytes, gzip -9 bytes) of everything the page loaded."""
        urls = self.js("return [location.href].concat(performance.getEntriesByType('resource')"
                       ".map((e) => e.name));")
        files, raw, gz = [], 0, 0
        for u in urls:
            path = urllib.parse.urlparse(u).path
            if path.endswith("/"):
                path += "index.html"
            local = os.path.join(self.root, path.lstrip("/"))
            with open(local, "rb") as f:
                data = f.read()
            files.append(os.path.basename(local))
            raw += len(data)
            gz += len(gzip.compress(data, 9))
        return files, raw, gz

    def first_draw_ms(self, which, runs):
        """Navigation start to the first full-screen draw (ms), over fresh loads."""
        times = []
        for _ in range(runs):
            self.open(which)
            d = self.js("return window.dkBench.draws[0]")
            assert d[3:] == [640, 400], d
            times.append(d[0])
        return times

    def metrics(self):
        m = self.page.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return {x["name"]: x["value"] for x in m}

    def idle(self, which, seconds, reopen=True):
        if reopen:
            self.open(which)
        time.sleep(1.0)
        c0 = self.js("const c = window.dkBench; return [c.timeouts, c.intervals, c.rafs, "
                     "c.draws.length];")
        m0 = self.metrics()
        time.sleep(seconds)
        c1 = self.js("const c = window.dkBench; return [c.timeouts, c.intervals, c.rafs, "
                     "c.draws.length];")
        m1 = self.metrics()
        rate = [(b - a) / seconds for a, b in zip(c0, c1)]
        script_ms = (m1["ScriptDuration"] - m0["ScriptDuration"]) * 1000.0
        task_ms = (m1["TaskDuration"] - m0["TaskDuration"]) * 1000.0
        return {"timers_per_s": rate[0], "intervals_per_s": rate[1], "frames_rAF_per_s": rate[2],
                "draws_per_s": rate[3], "script_ms_per_s": script_ms / seconds,
                "task_ms_per_s": task_ms / seconds}

    def key_latencies(self, keys, pace):
        """Key event to its frame drawn (ms), for each key sent: to the last draw of the
        burst of draws that follows it (a frame is one or a few putImageData calls in a
        row, under a millisecond apart)."""
        k0 = self.js("return window.dkBench.keys.length")
        self.page.keys(*keys, pace=pace)
        time.sleep(0.3)
        ks = self.js("return window.dkBench.keys")[k0:]
        draws = [d[0] for d in self.js("return window.dkBench.draws")]
        out = []
        for i, k in enumerate(ks):
            nxt = ks[i + 1] if i + 1 < len(ks) else float("inf")
            after = [t for t in draws if k <= t < nxt]
            if after:
                last = after[0]
                for t in after[1:]:
                    if t - last > 1.0:
                        break
                    last = t
                out.append(last - k)
        return out, len(ks)


def practice_line(b):
    """Opens the English text practice on practice file 1; returns its first line."""
    b.page.keys("3")
    b.page.wait_for("י נ ש מ   ט י ר פ ת")
    b.page.keys("6")
    b.page.wait_for("ליגרת רפסמ שקה")
    b.page.keys("1")
    lines = b.page.wait_until(lambda: (lambda ls: ls if "▲" in ls[8][2:45] else None)(
        b.page.screen()), what="the practice line")
    return lines[7][2:45].strip(" ")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--site", default="build-web/site")
    p.add_argument("--runs", type=int, default=15)
    p.add_argument("--idle", type=float, default=10.0)
    p.add_argument("--json", default=None)
    a = p.parse_args()
    b = Bench(a.site)
    r = {}
    try:
        for which in ("baseline", "site"):
            b.open(which)
            r[which + "_files"], r[which + "_raw"], r[which + "_gzip"] = b.loaded_bytes(which)
        nav = {"baseline": [], "site": []}
        for _ in range(a.runs):  # alternating, so that the machine's load falls on both
            for which in ("baseline", "site"):
                nav[which] += b.first_draw_ms(which, 1)
        r["nav_ms"] = nav
        r["idle"] = {w: b.idle(w, a.idle) for w in ("baseline", "site")}
        # Inside the text practice's counted key wait (one wait for a key, whose
        # length gives the passes of its fallback clock).
        b.open("site")
        practice_line(b)
        r["idle_exercise"] = b.idle("site", a.idle, reopen=False)
        # Keys: the baseline's one-cell draw; the course's typed practice keys (a few
        # cells each) and menu keys that draw a whole new screen (1 and Esc-free End).
        b.open("baseline")
        r["key_baseline"], _ = b.key_latencies(list("asdfjkl;" * 5), 0.05)
        b.open("site")
        seq = practice_line(b)
        # Two exercises: the key that ends the first runs the results' code for the
        # first time (the browser compiles WebAssembly functions at their first call).
        first, sent1 = b.key_latencies(list(seq), 0.08)
        b.page.wait_for(":סמ לוגרת םויס")
        b.page.keys(weblib_keys().ENTER)
        lines = b.page.wait_until(lambda: (lambda ls: ls if "▲" in ls[12][2:45] else None)(
            b.page.screen()), what="the second exercise")
        second, sent2 = b.key_latencies(list(lines[11][2:45].strip(" ")), 0.08)
        r["key_typed"] = first + second
        r["key_typed_sent"] = sent1 + sent2
        r["key_exercise_end"] = [first[-1], second[-1]]
        b.open("site")
        lat = []
        for _ in range(10):
            got, _n = b.key_latencies(["1"], 0)
            lat += got
            b.page.wait_for("PgDn")
            got, _n = b.key_latencies([weblib_keys().END], 0)
            lat += got
            b.page.wait_for("Daktilorama")
        r["key_screen"] = lat
    finally:
        b.close()

    def row(name, base, site, unit, target=""):
        ratio = "%.2f" % (site / base) if base else ""
        print("| %s | %s | %s | %s | %s |" % (name, fmt(base, unit), fmt(site, unit), ratio, target))

    def fmt(v, unit):
        return ("%.0f" % v if unit == "B" else "%.2f" % v) if v is not None else ""

    print("| | baseline | course | course/baseline | target |")
    print("|---|---:|---:|---:|---|")
    row("loaded, gzip -9, bytes", r["baseline_gzip"], r["site_gzip"], "B", "< 400 KB")
    row("loaded, raw, bytes", r["baseline_raw"], r["site_raw"], "B")
    row("navigation to first full draw, median ms", statistics.median(r["nav_ms"]["baseline"]),
        statistics.median(r["nav_ms"]["site"]), "ms", "< 300")
    row("navigation to first full draw, max ms", max(r["nav_ms"]["baseline"]),
        max(r["nav_ms"]["site"]), "ms")
    ib, isite = r["idle"]["baseline"], r["idle"]["site"]
    row("idle: timers started per s", ib["timers_per_s"], isite["timers_per_s"], "n", "about 4")
    row("idle: requestAnimationFrame per s", ib["frames_rAF_per_s"], isite["frames_rAF_per_s"],
        "n", "0")
    row("idle: setInterval calls per s", ib["intervals_per_s"], isite["intervals_per_s"], "n", "0")
    row("idle: canvas draws per s", ib["draws_per_s"], isite["draws_per_s"], "n")
    row("idle: script ms per s", ib["script_ms_per_s"], isite["script_ms_per_s"], "ms")
    row("idle: task ms per s", ib["task_ms_per_s"], isite["task_ms_per_s"], "ms")
    ie = r["idle_exercise"]
    row("idle in the exercise: timers started per s", ib["timers_per_s"], ie["timers_per_s"], "n")
    row("idle in the exercise: script ms per s", ib["script_ms_per_s"], ie["script_ms_per_s"], "ms")
    row("idle in the exercise: task ms per s", ib["task_ms_per_s"], ie["task_ms_per_s"], "ms")
    kb = r["key_baseline"]
    for label, vals in (("typed key", r["key_typed"]), ("menu key, new screen", r["key_screen"])):
        row("%s to frame drawn, median ms" % label, statistics.median(kb), statistics.median(vals),
            "ms", "< 2" if label == "typed key" else "")
        row("%s to frame drawn, 90th pct ms" % label, pct(kb, 90), pct(vals, 90), "ms")
        row("%s to frame drawn, max ms" % label, max(kb), max(vals), "ms")
    print("| typed key ending an exercise, ms: first exercise %.2f, second %.2f | | | | |"
          % tuple(r["key_exercise_end"]))
    print()
    print("pages loaded: baseline %s; course %s" % (", ".join(r["baseline_files"]),
                                                     ", ".join(r["site_files"])))
    print("typed keys measured: %d of %d sent; menu keys: %d; navigation runs: %d each"
          % (len(r["key_typed"]), r["key_typed_sent"], len(r["key_screen"]), a.runs))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(r, f, indent=1)


def weblib_keys():
    from selenium.webdriver.common.keys import Keys
    return Keys


if __name__ == "__main__":
    main()
