"""Runs the browser build's site (scripts/web.sh writes build-web/site) in headless
Chromium for end-to-end tests.

The site is served by a small HTTP server of this process on a free loopback port;
Chromium is driven by chromedriver through Selenium (Debian's python3-selenium), so
keys arrive as real key events with `code` and `key` set. The page's own hooks are
read for the screen: window.dkScreenText() (the console's 25 lines in screen order)
and window.dkStats (frames drawn, start-ups).

A test file looks like this:

    import weblib

    def test_menu(page):
        page.open()
        page.wait_for("Daktilorama")

    if __name__ == "__main__":
        weblib.main(globals())

and is run as `python3 test_web.py --site build-web/site` (CTest does this).
"""

import argparse
import base64
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402  (the test runner and the golden screens)

DEFAULT_TIMEOUT = 10.0
POLL_INTERVAL = 0.02
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")


# The command line's --site, --data and --raster-golden, for the tests.
ARGS = argparse.Namespace(site=None, data=None, raster_golden=None)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


class Server:
    """The site on http://127.0.0.1:<free port>/, served from a thread."""

    def __init__(self, site):
        handler = functools.partial(_QuietHandler, directory=site)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def chromium_options(user_data_dir):
    from selenium import webdriver
    o = webdriver.ChromeOptions()
    for a in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update",
              "--disable-sync", "--user-data-dir=" + user_data_dir,
              "--autoplay-policy=user-gesture-required"):
        o.add_argument(a)
    # Chromium does not start as root with its sandbox; users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        o.add_argument("--no-sandbox")
    return o


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        p = shutil.which(name)
        if p:
            return p
    return None


class Page:
    """One Chromium with the site open in it."""

    def __init__(self, url, chromium, chromedriver):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.url = url
        self.temp_dirs = []
        self.profile = tempfile.mkdtemp(prefix="dk-web-profile-")
        o = chromium_options(self.profile)
        if chromium:
            o.binary_location = chromium
        service = Service(executable_path=chromedriver) if chromedriver else Service()
        self.driver = webdriver.Chrome(options=o, service=service)

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)
            for d in self.temp_dirs:
                shutil.rmtree(d, ignore_errors=True)

    def temp_dir(self):
        """A folder for the test's files, removed with the page."""
        self.temp_dirs.append(tempfile.mkdtemp(prefix="dk-web-test-"))
        return self.temp_dirs[-1]

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, query=""):
        self.driver.get(self.url + query)
        self.wait_until(lambda: self.js("return !!(window.dkStats && window.dkStats.frames)"),
                        what="the first frame")

    def screen(self):
        """The console's 25 lines (screen order), as a terminal capture gives them."""
        text = self.js("return window.dkScreenText ? window.dkScreenText() : ''") or ""
        return [l.rstrip(" ") for l in text.split("\n")[:25]]

    def wait_until(self, pred, timeout=DEFAULT_TIMEOUT, what="the condition"):
        end = time.monotonic() + timeout
        while True:
            v = pred()
            if v:
                return v
            if time.monotonic() > end:
                raise AssertionError("timed out waiting for %s; the screen:\n%s"
                                     % (what, "\n".join(self.screen())))
            time.sleep(POLL_INTERVAL)

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until `text` is on the screen; returns the screen's lines."""
        def seen():
            lines = self.screen()
            return lines if any(text in l for l in lines) else None
        return self.wait_until(seen, timeout, what=repr(text))

    def wait_screen(self, golden_name, timeout=DEFAULT_TIMEOUT):
        """Waits until the screen's text lines are those of a terminal golden screen."""
        want = tmuxlib.text_lines(tmuxlib.read_golden(os.path.join(GOLDEN, golden_name)))
        self.wait_until(lambda: tmuxlib.text_lines(self.screen()) == want, timeout,
                        what="the screen of %s" % golden_name)

    def keys(self, *keys, pace=0.0):
        """Real key events (keydown, keyup) for each key: a character or a Keys value."""
        from selenium.webdriver.common.action_chains import ActionChains
        for k in keys:
            ActionChains(self.driver).send_keys(k).perform()
            if pace:
                time.sleep(pace)  # a typing pace the caller asks for

    def frames(self):
        return self.js("return window.dkStats.frames")

    def canvas_png(self):
        """The canvas's own 640x400 pixels as a PNG (not a scaled screenshot)."""
        url = self.js("return document.getElementById('screen').toDataURL('image/png')")
        assert url.startswith("data:image/png;base64,"), url[:40]
        return base64.b64decode(url.split(",", 1)[1])


def main(namespace):
    """Runs every test_* function of a test module with a fresh page; exit code 1 on failure."""
    p = argparse.ArgumentParser()
    p.add_argument("--site", required=True)
    p.add_argument("--chromium", default=None)
    p.add_argument("--chromedriver", default=None)
    p.add_argument("--data", default=None, help="the built data files (build/data)")
    p.add_argument("--raster-golden", default=None, help="build/raster_golden")
    p.add_argument("-k", default="")
    a = p.parse_args()
    ARGS.site = a.site
    ARGS.data = a.data
    ARGS.raster_golden = a.raster_golden
    if not os.path.isfile(os.path.join(a.site, "index.html")) or \
            not os.path.isfile(os.path.join(a.site, "daktilorama.wasm")):
        print("no site in %s: build it with scripts/web.sh" % a.site, file=sys.stderr)
        sys.exit(1)
    chromium = a.chromium or find_chromium()
    chromedriver = a.chromedriver or shutil.which("chromedriver")
    missing = [name for name, found in (("Chromium", chromium), ("chromedriver", chromedriver))
               if not found or not os.access(found, os.X_OK)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("Selenium for %s (python3-selenium)" % sys.executable)
    if missing:
        print("missing for the browser tests: %s" % ", ".join(missing), file=sys.stderr)
        sys.exit(1)
    server = Server(a.site)
    try:
        tmuxlib.run_tests(namespace, a.k, lambda: Page(server.url, chromium, chromedriver),
                          lambda page: page.close())
    finally:
        server.close()
