"""A small terminal screen model for the benchmarks: enough of xterm to follow
what the course and curses programs write (cursor movement, erasing, inserting
and deleting, repeats, scrolling, the line-drawing character set), so that a
harness can read the screen it drives. Attributes are not kept."""

import codecs

# DEC special graphics for the letters curses uses for lines and corners.
ACS = dict(zip("jklmnqtuvwx`afgy~", "┘┐┌└┼─├┤┴┬│◆▒°±≤·"))


class Screen:
    def __init__(self, cols=80, rows=25):
        self.cols, self.rows = cols, rows
        self.cells = [[" "] * cols for _ in range(rows)]
        self.r = self.c = 0
        self.top, self.bottom = 0, rows - 1
        self.wrap_pending = False
        self.autowrap = True
        self.acs = False
        self.last = " "
        self.saved = (0, 0)
        self.decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self.state = "text"
        self.seq = ""

    # -- reading -----------------------------------------------------------

    def line(self, row):
        """Row `row` (1-based) as text."""
        return "".join(self.cells[row - 1])

    def lines(self):
        return ["".join(r) for r in self.cells]

    def text(self, col, row, n):
        """n cells from (col, row), 1-based."""
        return "".join(self.cells[row - 1][col - 1:col - 1 + n])

    # -- writing -----------------------------------------------------------

    def feed(self, data):
        for ch in self.decoder.decode(bytes(data)):
            self._char(ch)

    def _scroll_up(self):
        del self.cells[self.top]
        self.cells.insert(self.bottom, [" "] * self.cols)

    def _scroll_down(self):
        del self.cells[self.bottom]
        self.cells.insert(self.top, [" "] * self.cols)

    def _linefeed(self):
        if self.r == self.bottom:
            self._scroll_up()
        elif self.r < self.rows - 1:
            self.r += 1

    def _put(self, ch):
        if self.acs:
            ch = ACS.get(ch, ch)
        if self.wrap_pending and self.autowrap:
            self.c = 0
            self._linefeed()
        self.wrap_pending = False
        self.cells[self.r][self.c] = ch
        self.last = ch
        if self.c == self.cols - 1:
            self.wrap_pending = True
        else:
            self.c += 1

    def _char(self, ch):
        if self.state == "esc":
            self._escape(ch)
            return
        if self.state == "csi":
            self.seq += ch
            if "@" <= ch <= "~":
                self._csi(self.seq)
                self.state = "text"
            return
        if self.state == "charset":
            self.acs = ch == "0"
            self.state = "text"
            return
        if self.state == "string":  # DCS, OSC and the like: skipped to their end
            if ch == "\x07" and self.seq == "osc":
                self.state = "text"
            elif ch == "\x1b":
                self.state = "string-esc"
            return
        if self.state == "string-esc":
            self.state = "text" if ch == "\\" else "string"
            return
        if ch == "\x1b":
            self.state = "esc"
        elif ch == "\r":
            self.c = 0
            self.wrap_pending = False
        elif ch == "\n":
            self._linefeed()
            self.wrap_pending = False
        elif ch == "\b":
            self.c = max(0, self.c - 1)
            self.wrap_pending = False
        elif ch == "\t":
            self.c = min(self.cols - 1, (self.c // 8 + 1) * 8)
        elif ch in ("\x0e", "\x0f"):
            self.acs = ch == "\x0e"
        elif ch >= " ":
            self._put(ch)

    def _escape(self, ch):
        self.state = "text"
        if ch == "[":
            self.state, self.seq = "csi", ""
        elif ch in "()":
            self.state = "charset"
        elif ch in "P]_^":
            self.state, self.seq = "string", ("osc" if ch == "]" else "dcs")
        elif ch == "7":
            self.saved = (self.r, self.c)
        elif ch == "8":
            self.r, self.c = self.saved
        elif ch == "M":
            if self.r == self.top:
                self._scroll_down()
            elif self.r > 0:
                self.r -= 1
        elif ch == "D":
            self._linefeed()
        elif ch == "E":
            self.c = 0
            self._linefeed()
        elif ch == "c":
            self.__init__(self.cols, self.rows)

    def _csi(self, seq):
        final = seq[-1]
        body = seq[:-1]
        if body.startswith("?"):
            if final in "hl" and "7" in body[1:].split(";"):
                self.autowrap = final == "h"
            return
        if body and body[0] in "<=>":
            return
        try:
            p = [int(x) if x else 0 for x in body.split(";")] if body else []
        except ValueError:
            return
        n = p[0] if p and p[0] > 0 else 1
        self.wrap_pending = False
        row = self.cells[self.r]
        if final in "Hf":
            self.r = min(max(p[0] if len(p) > 0 and p[0] else 1, 1), self.rows) - 1
            self.c = min(max(p[1] if len(p) > 1 and p[1] else 1, 1), self.cols) - 1
        elif final == "d":
            self.r = min(n, self.rows) - 1
        elif final in "G`":
            self.c = min(n, self.cols) - 1
        elif final == "A":
            self.r = max(self.r - n, 0)
        elif final == "B":
            self.r = min(self.r + n, self.rows - 1)
        elif final == "C":
            self.c = min(self.c + n, self.cols - 1)
        elif final == "D":
            self.c = max(self.c - n, 0)
        elif final == "E":
            self.r, self.c = min(self.r + n, self.rows - 1), 0
        elif final == "F":
            self.r, self.c = max(self.r - n, 0), 0
        elif final == "K":
            mode = p[0] if p else 0
            lo, hi = {0: (self.c, self.cols), 1: (0, self.c + 1), 2: (0, self.cols)}.get(mode, (0, 0))
            for k in range(lo, hi):
                row[k] = " "
        elif final == "J":
            mode = p[0] if p else 0
            if mode == 0:
                for k in range(self.c, self.cols):
                    row[k] = " "
                rows = range(self.r + 1, self.rows)
            elif mode == 1:
                for k in range(0, self.c + 1):
                    row[k] = " "
                rows = range(0, self.r)
            else:
                rows = range(self.rows)
            for r in rows:
                self.cells[r] = [" "] * self.cols
        elif final == "X":
            for k in range(self.c, min(self.c + n, self.cols)):
                row[k] = " "
        elif final == "@":
            for _ in range(n):
                row.insert(self.c, " ")
                row.pop()
        elif final == "P":
            for _ in range(n):
                row.pop(self.c)
                row.append(" ")
        elif final == "L":
            for _ in range(n):
                del self.cells[self.bottom]
                self.cells.insert(self.r, [" "] * self.cols)
        elif final == "M":
            for _ in range(n):
                del self.cells[self.r]
                self.cells.insert(self.bottom, [" "] * self.cols)
        elif final == "S":
            for _ in range(n):
                self._scroll_up()
        elif final == "T":
            for _ in range(n):
                self._scroll_down()
        elif final == "b":
            for _ in range(n):
                self._put(self.last)
        elif final == "r":
            self.top = (p[0] if len(p) > 0 and p[0] else 1) - 1
            self.bottom = (p[1] if len(p) > 1 and p[1] else self.rows) - 1
            self.r = self.c = 0
