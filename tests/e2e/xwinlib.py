"""Runs the built program in its window on a private Xvfb server for end-to-end tests.

Each test module starts one X server of its own (Xvfb, 1280x1024 at 24 bits,
no TCP, the display number chosen by the server with -displayfd), so the tests
need no display of their own and never touch the user's.  The program runs with
DISPLAY set to it, SDL's dummy audio driver (no sound device is needed), and a
fresh temporary current directory holding a copy of the data folder.

Keys go to the window with xdotool; the window is captured with ImageMagick's
`import` as a PPM picture and read back as cells: the scale and the position of
the 640x400 screen in the window are found, each 8x16 cell is matched against
GNU Unifont's glyphs of code page 862 (the font the program is built with), and
the screen is given as 25 lines of text, as tmuxlib gives a terminal's, together
with the foreground and background colour of every cell.

A test file looks like this:

    import xwinlib

    def test_menu_exit(env):
        with env.window() as w:
            w.wait_for("Daktilorama")
            w.key("9")
            assert w.wait_exit() == (0, None)

    if __name__ == "__main__":
        xwinlib.main(globals())
"""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import signal as _signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402  (the temporary folders with the data files)

DEFAULT_TIMEOUT = 10.0
POLL_INTERVAL = 0.05
COLS, ROWS, CELL_W, CELL_H = 80, 25, 8, 16
WIDTH, HEIGHT = COLS * CELL_W, ROWS * CELL_H
UNIFONT_HEX = "/usr/share/unifont/unifont.hex"
TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GOLDEN_DIR = os.path.join(TOP, "tests", "golden")

# The 16 CGA colours, by colour number.
CGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
COLOUR = {c: i for i, c in enumerate(CGA)}

# The PC's graphic characters at bytes 1-31 and 127, which Python's cp862 codec
# decodes as control codes.
LOW_GLYPHS = ("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a"
              "\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192"
              "\u2190\u221f\u2194\u25b2\u25bc")


class WindowError(AssertionError):
    pass


# -- the glyphs ---------------------------------------------------------------

_GLYPHS = None


def _char_of_byte(b):
    if 1 <= b <= 31:
        return LOW_GLYPHS[b - 1]
    if b == 127:
        return "\u2302"
    return bytes([b]).decode("cp862")


def glyphs():
    """{16 row bytes: the character} for the glyphs of code page 862 bytes 1-254
    (bytes 0 and 255 draw blank, as the space does)."""
    global _GLYPHS
    if _GLYPHS is None:
        want = {ord(_char_of_byte(b)): _char_of_byte(b) for b in range(1, 255)}
        table = {}
        with open(UNIFONT_HEX) as f:
            for line in f:
                code, _, bits = line.strip().partition(":")
                ch = want.get(int(code, 16))
                if ch is not None and len(bits) == 32:
                    table.setdefault(bytes.fromhex(bits), ch)
        _GLYPHS = table
    return _GLYPHS


# -- pictures ------------------------------------------------------------------

class Picture:
    """An RGB picture: width, height and its pixels as bytes, three (R, G, B) a
    pixel, row by row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    @staticmethod
    def from_ppm(data):
        # P6 header: magic, width, height, maximum, each followed by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while pos < len(data) and not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise WindowError("not an 8-bit PPM picture: %r" % fields)
        w, h = int(fields[1]), int(fields[2])
        rgb = data[pos + 1:pos + 1 + 3 * w * h]
        if len(rgb) != 3 * w * h:
            raise WindowError("a short PPM picture")
        return Picture(w, h, rgb)

    @staticmethod
    def from_file(path):
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        return Picture.from_ppm(data)

    def row(self, y, x=0, n=None):
        n = self.width - x if n is None else n
        at = 3 * (y * self.width + x)
        return self.rgb[at:at + 3 * n]

    def at(self, x, y):
        r, g, b = self.row(y, x, 1)
        return (r << 16) | (g << 8) | b

    def screen_scale(self):
        """The integer scale the 640x400 screen is shown at, and its top-left corner:
        the largest scale that fits, centred."""
        s = max(1, min(self.width // WIDTH, self.height // HEIGHT))
        return s, (self.width - WIDTH * s) // 2, (self.height - HEIGHT * s) // 2

    def screen(self):
        """The 640x400 screen this window shows: each screen pixel must be a block
        of scale x scale window pixels of one colour, and the margins around the
        screen black; raises WindowError otherwise."""
        s, ox, oy = self.screen_scale()
        if ox < 0 or oy < 0:
            raise WindowError("a window of %dx%d cannot show the screen" % (self.width, self.height))
        out = []
        for y in range(HEIGHT):
            first = self.row(oy + y * s, ox, WIDTH * s)
            for k in range(1, s):
                if self.row(oy + y * s + k, ox, WIDTH * s) != first:
                    raise WindowError("screen row %d is not %d identical window rows" % (y, s))
            line = b"".join(first[i:i + 3] for i in range(0, len(first), 3 * s))
            if s > 1 and b"".join(first[i:i + 3] * s for i in range(0, len(line) * s, 3 * s)) != first:
                raise WindowError("screen row %d is not scaled by %d" % (y, s))
            out.append(line)
        for y in range(self.height):
            inside = oy <= y < oy + HEIGHT * s
            margin = (self.row(y, 0, ox) + self.row(y, ox + WIDTH * s)) if inside else self.row(y)
            if margin.count(0) != len(margin):
                raise WindowError("the margin is not black on window row %d" % y)
        return Picture(WIDTH, HEIGHT, b"".join(out))

    def diff(self, other, limit=5):
        """Where two pictures of one size differ: a short text, '' when the same."""
        if (self.width, self.height) != (other.width, other.height):
            return "sizes %dx%d and %dx%d" % (self.width, self.height, other.width, other.height)
        if self.rgb == other.rgb:
            return ""
        bad = [i for i in range(self.width * self.height)
               if self.rgb[3 * i:3 * i + 3] != other.rgb[3 * i:3 * i + 3]]
        shown = ", ".join("(%d,%d) %s != %s" % (i % self.width, i // self.width,
                                                self.rgb[3 * i:3 * i + 3].hex(),
                                                other.rgb[3 * i:3 * i + 3].hex())
                          for i in bad[:limit])
        return "%d pixels differ: %s" % (len(bad), shown)

    def with_cursor(self, col, row):
        """This screen with the PC's cursor in cell (col, row), 1-based: its last two
        pixel rows in the cell's foreground colour (the colour of the cell that is
        not its background, white when the cell is blank)."""
        x0, y0 = (col - 1) * CELL_W, (row - 1) * CELL_H
        cell = [self.rgb[3 * ((y0 + y) * self.width + x0 + x):][:3]
                for y in range(CELL_H) for x in range(CELL_W)]
        counts = {}
        for v in cell:
            counts[v] = counts.get(v, 0) + 1
        ranked = sorted(counts, key=lambda v: -counts[v])
        fg = ranked[1] if len(ranked) > 1 else bytes.fromhex("aaaaaa")
        rgb = bytearray(self.rgb)
        for y in (14, 15):
            at = 3 * ((y0 + y) * self.width + x0)
            rgb[at:at + 3 * CELL_W] = fg * CELL_W
        return Picture(self.width, self.height, rgb)

    def cells(self):
        """The screen (a 640x400 picture) as 25 rows of 80 (character, fg, bg,
        other), colours as CGA colour numbers (None for another colour, or fg of a
        cell of one colour); '?' for a cell no glyph matches; `other` as
        _read_cell gives it."""
        rows, memo = [], {}
        for r in range(ROWS):
            row = []
            for c in range(COLS):
                key = b"".join(self.row(r * CELL_H + y, c * CELL_W, CELL_W) for y in range(CELL_H))
                if key not in memo:
                    memo[key] = _read_cell(key)
                row.append(memo[key])
            rows.append(row)
        return rows


_BY_TOP = None


def _by_top():
    """{the first 14 row bytes of a glyph: its characters}, for a cell under the
    cursor's underline (rows 14 and 15)."""
    global _BY_TOP
    if _BY_TOP is None:
        _BY_TOP = {bytes(CELL_H - 2): [" "]}
        for bits, ch in glyphs().items():
            chars = _BY_TOP.setdefault(bits[:CELL_H - 2], [])
            if ch not in chars:
                chars.append(ch)
    return _BY_TOP


def _read_cell(key):
    """(character, fg, bg, others): `others` are the other readings of a cell under
    the cursor (whose underline hides what the glyph has on its last two rows: a
    blank and "_" look alike there), else None."""
    px = [int.from_bytes(key[i:i + 3], "big") for i in range(0, len(key), 3)]
    counts = {}
    for v in px:
        counts[v] = counts.get(v, 0) + 1
    colours = sorted(counts, key=lambda v: -counts[v])
    if len(colours) == 1:
        return (" ", None, COLOUR.get(colours[0]), None)
    if len(colours) == 2:
        table = glyphs()
        for fg, bg in ((colours[1], colours[0]), (colours[0], colours[1])):
            bits = bytes(sum(0x80 >> x for x in range(CELL_W) if px[y * CELL_W + x] == fg)
                         for y in range(CELL_H))
            if bits in table:
                return (table[bits], COLOUR.get(fg), COLOUR.get(bg), None)
            if bits[CELL_H - 2:] == b"\xff\xff":
                chars = _by_top().get(bits[:CELL_H - 2])
                if chars:
                    return (chars[0], COLOUR.get(fg), COLOUR.get(bg), "".join(chars[1:]))
    return ("?", COLOUR.get(colours[1]), COLOUR.get(colours[0]), None)


def screen_differences(cells, lines):
    """The cells (column, row, wanted, read) that do not show the text `lines` (25
    lines, trailing blanks dropped; a line None is not compared); a cell under the
    cursor may show either of its readings."""
    bad = []
    for r, (row, want) in enumerate(zip(cells, list(lines) + [""] * (ROWS - len(lines)))):
        if want is None:
            continue
        for c, ((ch, _, _, others), w) in enumerate(zip(row, want.ljust(COLS))):
            if w != ch and (others is None or w not in others):
                bad.append((c + 1, r + 1, w, ch))
    return bad


def screen_matches(cells, lines):
    return not screen_differences(cells, lines)


def cells_text(cells):
    """25 lines of text, trailing blanks removed (as tmuxlib's lines)."""
    return ["".join(c[0] for c in row).rstrip(" ") for row in cells]


# -- the X server ----------------------------------------------------------------

class XServer:
    """A private Xvfb server."""

    def __init__(self, screen="1280x1024x24"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(w)
        number = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip().isdigit():
            self.close()
            raise WindowError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def env(self):
        return {"DISPLAY": self.display}

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


# -- Xlib through ctypes: the window manager's close request ----------------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_request(display, window_id):
    """Sends the window WM_DELETE_WINDOW, as a window manager does when the user
    closes a window (there is no window manager on the test server)."""
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    if not d:
        raise WindowError("cannot open display %s" % display)
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window_id
        ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        if not x.XSendEvent(d, window_id, 0, 0, ctypes.byref(ev)):
            raise WindowError("XSendEvent failed")
        x.XFlush(d)
    finally:
        x.XCloseDisplay(d)


# -- one run of the program ------------------------------------------------------

class Window:
    """One program run on the test's X server."""

    def __init__(self, exe, server, *, cwd, args=("--window",), env=None):
        self.exe, self.server, self.cwd = exe, server, cwd
        self.args = list(args)
        self.extra_env = dict(env or {})
        self.proc = None
        self.id = None
        self.stderr_path = os.path.join(cwd, ".stderr")
        self.data_home = None

    def start(self):
        self.start_process()
        self.id = self.find_window()
        return self

    def start_process(self):
        env = dict(os.environ)
        for var in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            env.pop(var, None)
        env.update(self.server.env())
        # Results are kept in a folder of the run's own, never in the home of the
        # user running the tests.
        self.data_home = tempfile.mkdtemp(prefix="dk-xdg-")
        env.update({"SDL_AUDIODRIVER": "dummy", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                    "XDG_DATA_HOME": self.data_home})
        env.update(self.extra_env)
        with open(self.stderr_path, "wb") as err:
            # Standard input and output are not terminals, as from a desktop menu.
            self.proc = subprocess.Popen([self.exe] + self.args, cwd=self.cwd, env=env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=err, start_new_session=True)
        return self

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def xdotool(self, *args, check=True):
        env = dict(os.environ, **self.server.env())
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=env, capture_output=True,
                           text=True, timeout=DEFAULT_TIMEOUT)
        if check and r.returncode != 0:
            raise WindowError("xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))
        return r.stdout

    def find_window(self, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise WindowError("the program ended (%s) before its window opened; stderr: %r"
                                  % (self.proc.returncode, self.stderr()))
            out = self.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, "--name",
                               "^Daktilorama$", check=False)
            ids = [int(w) for w in out.split()]
            if ids:
                return ids[0]
            time.sleep(POLL_INTERVAL)
        raise WindowError("no window in %.1f s" % timeout)

    def geometry(self):
        """The window's (width, height)."""
        out = self.xdotool("getwindowgeometry", self.id)
        size = [l for l in out.splitlines() if "Geometry:" in l][0].split()[-1]
        w, h = size.split("x")
        return int(w), int(h)

    def capture(self):
        """The window's pixels, as a Picture."""
        env = dict(os.environ, **self.server.env())
        # Now and then import does not come back (seen under load, in the window
        # of a program started right after another was killed): that capture is
        # given up and the next one taken.
        try:
            r = subprocess.run(["import", "-window", str(self.id), "-depth", "8", "ppm:-"],
                               env=env, capture_output=True, timeout=3)
        except subprocess.TimeoutExpired:
            raise WindowError("import did not answer")
        if r.returncode != 0:
            raise WindowError("import: %s" % r.stderr.decode(errors="replace").strip())
        return Picture.from_ppm(r.stdout)

    def cells(self):
        return self.capture().screen().cells()

    def lines(self):
        return cells_text(self.cells())

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, what="condition"):
        """Captures until predicate(cells) holds; returns those cells."""
        deadline = time.monotonic() + timeout
        cells = None
        while True:
            try:
                cells = self.cells()
                if predicate(cells):
                    return cells
            except WindowError:
                if self.dead():
                    raise
            if time.monotonic() > deadline:
                shown = "\n".join(cells_text(cells)) if cells else "(no capture)"
                raise WindowError("timed out after %.1f s waiting for %s; screen:\n%s"
                                  % (timeout, what() if callable(what) else what, shown))
            time.sleep(POLL_INTERVAL)

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until `text` stands on one screen line; returns the lines."""
        cells = self.wait_until(lambda cs: any(text in l for l in cells_text(cs)),
                                timeout, repr(text))
        return cells_text(cells)

    def wait_picture(self, goldens, timeout=DEFAULT_TIMEOUT, cursor=None):
        """Captures until the screen equals one of the golden pictures pixel for
        pixel; returns the capture. (A screen that blinks shows each of its phases
        for 267 ms.) With cursor=(col, row) a golden also matches a screen that
        differs from it only by the cursor's underline in that cell (1-based)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                pic = self.capture()
                screen = pic.screen()
                diffs = [g.diff(screen) for g in goldens]
            except WindowError as e:  # a window still being drawn at its new size
                screen, diffs = None, [str(e)]
            if "" in diffs:
                return pic
            if screen is not None and cursor is not None and any(
                    g.with_cursor(*cursor).diff(screen) == "" for g in goldens):
                return pic
            if time.monotonic() > deadline:
                raise WindowError("the screen never equalled a golden picture: %s"
                                  % "; ".join(diffs))
            time.sleep(POLL_INTERVAL / 2)

    def key(self, *keys):
        """Presses X key names (xdotool's: 1, Next, Prior, End, Escape, semicolon...).
        A key that ends the program takes its window away before xdotool's key
        release reaches it: that error is no failure, but the keys xdotool left
        held in the server (it would auto-repeat them into the next window) are
        released."""
        try:
            self.xdotool("key", "--window", self.id, *keys)
        except WindowError as e:
            if "BadWindow" not in str(e):
                raise
            names = [n for k in keys for n in k.split("+")]
            self.xdotool("keyup", *names, check=False)
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while not self.dead() and time.monotonic() < deadline:
                time.sleep(POLL_INTERVAL)  # the window is gone: the program is ending
            if not self.dead():
                raise

    def resize(self, width, height):
        """Moves the window to the display's top-left corner (a capture cannot read
        what lies off the display) and gives it a new size."""
        self.xdotool("windowmove", self.id, 0, 0)
        self.xdotool("windowsize", self.id, width, height)

    def close_request(self):
        close_request(self.server.display, self.id)

    def dead(self):
        return self.proc is not None and self.proc.poll() is not None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """(exit code, None) or (None, signal number)."""
        try:
            rc = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise WindowError("program still running after %.1f s" % timeout)
        return (rc, None) if rc >= 0 else (None, -rc)

    def window_gone(self):
        out = self.xdotool("search", "--name", "^Daktilorama$", check=False)
        return self.id not in [int(w) for w in out.split()]

    def close(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(_signal.SIGKILL)
            self.proc.wait()
        if self.data_home:
            shutil.rmtree(self.data_home, ignore_errors=True)
            self.data_home = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Env(tmuxlib.Env):
    """What a test gets: the program, the data folder, the X server, fresh windows."""

    def __init__(self, exe, data, server):
        super().__init__(exe, data)
        self.server = server
        self._windows = []

    def window(self, *, cwd=None, with_data=True, start=True, **kw):
        w = Window(self.exe, self.server, cwd=cwd or self.temp_dir(with_data), **kw)
        self._windows.append(w)
        return w.start() if start else w

    def cleanup(self):
        for w in self._windows:
            w.close()
        self._windows.clear()
        super().cleanup()


def golden(name):
    return Picture.from_file(os.path.join(GOLDEN_DIR, name))


def main(namespace):
    """Runs every test_* function of a test module with an Env on one private X
    server; exit code 1 on failure."""
    p = argparse.ArgumentParser()
    p.add_argument("--exe", required=True)
    p.add_argument("--data", default=None)
    p.add_argument("-k", default="")
    a = p.parse_args()
    missing = [t for t in ("Xvfb", "xdotool", "import", "convert") if shutil.which(t) is None]
    if not os.path.exists(UNIFONT_HEX):
        missing.append(UNIFONT_HEX)
    if missing:
        print("missing for the window tests: %s" % " ".join(missing), file=sys.stderr)
        sys.exit(1)
    server = XServer()
    try:
        tmuxlib.run_tests(namespace, a.k, lambda: Env(a.exe, a.data, server),
                          lambda env: env.cleanup())
    finally:
        server.close()
