#!/usr/bin/env python3
"""Builds the golden screens of the keyboard and hands pictures from the two
pictures drawn in the course's design document, and checks "..."_cp literals.

  make_diagram_goldens.py DOC [--out DIR]        writes keyboard_*.txt and hands_*.txt
  make_diagram_goldens.py DOC --check FILE...    checks every "..."_cp literal in FILE

The pictures are the document's two fenced blocks: the keyboard (rows 4-19) and
the hands with their names (rows 12-23). Each picture line is a two-character
row number, three blanks, then the cells from column 1. Goldens are 25 lines of
80 glyphs (UTF-8), blank outside what the procedures draw, as the tests'
ScreenText gives them. Screens that no picture shows whole are composed from
the pictures with the stated changes (legends of the other layout, layers left
out, the hands laid over the keyboard); each change is written out below.
"""
import argparse
import os
import re
import sys

COLS, ROWS = 80, 25


def fenced_blocks(text):
    return re.findall(r"^```\n(.*?)^```$", text, flags=re.S | re.M)


def parse_picture(block):
    """Returns {row: cells} from a picture block, after checking its ruler."""
    lines = block.rstrip("\n").split("\n")
    ruler = lines[1][5:]
    for col in range(10, 61, 10):
        assert ruler[col - 1] == "|", f"ruler bar expected at column {col}"
    for col in range(5, 56, 10):
        assert ruler[col - 1] == ":", f"ruler colon expected at column {col}"
    rows = {}
    for line in lines[2:]:
        row = int(line[:2])
        assert line[2:5] == "   ", f"row {row}: three blanks after the row number"
        cells = line[5:]
        assert len(cells) <= COLS, f"row {row} is wider than the screen"
        rows[row] = cells
    return rows


def picture(text, marker):
    found = [b for b in fenced_blocks(text) if marker in b]
    assert len(found) == 1, f"one picture with {marker!r} expected, found {len(found)}"
    return parse_picture(found[0])


class Screen:
    def __init__(self):
        self.cells = [[" "] * COLS for _ in range(ROWS)]

    def put(self, col, row, s):
        for k, ch in enumerate(s):
            self.cells[row - 1][col - 1 + k] = ch

    def get(self, col, row):
        return self.cells[row - 1][col - 1]

    def lay(self, rows, only=None):
        """Copies picture rows; `only(col, row)` limits the cells copied."""
        for row, cells in rows.items():
            for k, ch in enumerate(cells):
                if only is None or only(k + 1, row):
                    self.cells[row - 1][k] = ch

    def text(self):
        return "".join("".join(r) + "\n" for r in self.cells)


def hebrew_legends(text):
    """The Hebrew legend table: {row: [(column, glyph), ...]} with the English
    legends of the same cells, checked against the keyboard picture later."""
    out = {}
    pat = re.compile(r"^\| (\d+) \| columns (\d+), (\d+), … (\d+) \| ([^|]+) \| ((?:0x[0-9A-F]{2} ?)+) \|$", re.M)
    for m in pat.finditer(text):
        row, first, second, last = (int(m.group(k)) for k in range(1, 5))
        step = second - first
        cols = list(range(first, last + 1, step))
        english = m.group(5).split()
        glyphs = [bytes([int(b, 16)]).decode("cp862") for b in m.group(6).split()]
        assert len(cols) == len(english) == len(glyphs) == 10, f"row {row}: ten keys"
        out[row] = list(zip(cols, english, glyphs))
    assert sorted(out) == [9, 12, 15], "the three letter rows"
    return out


def build(text):
    kb = picture(text, "┌───┐")
    hands = picture(text, "╔══╗")
    assert sorted(kb) == list(range(4, 20)) and sorted(hands) == list(range(12, 24))
    legends = hebrew_legends(text)

    def keyboard_screen():
        s = Screen()
        s.lay(kb)
        return s

    # The finger names and the frame line are separate layers of the picture:
    # the names are row 4 left of the frame and the thumbs' name on the space
    # bar's top edge (columns 31-37 of row 17); the frame line is column 60 of
    # rows 4-19 and row 19 from column 2.
    def without_names(s):
        for col in range(1, 60):
            s.put(col, 4, " ")
        name = "".join(s.get(c, 17) for c in range(31, 38))
        assert name == "םילדוגא", name
        s.put(31, 17, "─" * 7)

    def without_frame(s):
        for row in range(4, 20):
            s.put(60, row, " ")
        for col in range(2, 61):
            s.put(col, 19, " ")

    def without_letters(s, digits_too):
        for row, keys in legends.items():
            for col, english, _ in keys:
                s.put(col, row, " ")
        if digits_too:
            for col in range(6, 52, 5):
                s.put(col, 6, " ")

    def hebrew(s):
        for row, keys in legends.items():
            for col, english, glyph in keys:
                assert s.get(col, row) == english, f"({col},{row}) holds {s.get(col, row)!r}"
                s.put(col, row, glyph)

    goldens = {}

    # The keyboard with its finger zones, English legends and frame line: the
    # picture itself.
    goldens["keyboard_zones_english.txt"] = keyboard_screen().text()

    # The same with the Hebrew letter legends.
    s = keyboard_screen()
    hebrew(s)
    goldens["keyboard_zones_hebrew.txt"] = s.text()

    # The key-location drill: boxes and legends only, in either layout, or the
    # boxes alone.
    s = keyboard_screen()
    without_names(s)
    without_frame(s)
    goldens["keyboard_english.txt"] = s.text()
    hebrew(s)
    goldens["keyboard_hebrew.txt"] = s.text()
    without_letters(s, digits_too=True)
    goldens["keyboard_blank.txt"] = s.text()

    # The hands and their names: the picture itself.
    s = Screen()
    s.lay(hands)
    goldens["hands_names.txt"] = s.text()

    # The hands alone, without their names (row 12, and row 17 from column 30).
    s = Screen()
    s.lay(hands, only=lambda col, row: row != 12 and not (row == 17 and 30 <= col <= 36))
    goldens["hands_only.txt"] = s.text()

    # The hands laid over the keyboard with English legends and the frame line
    # but no finger zones: every cell of the hands' pieces replaces the
    # keyboard's (left hand columns 9-27 and right hand 38-56 on rows 13-23,
    # thumbs columns 27-38 on rows 18-21); every other cell keeps the keyboard.
    def in_pieces(col, row):
        if not 13 <= row <= 23:
            return False
        return 9 <= col <= 27 or 38 <= col <= 56 or (18 <= row <= 21 and 27 <= col <= 38)

    s = keyboard_screen()
    without_names(s)
    s.lay(hands, only=in_pieces)
    goldens["keyboard_home_hands.txt"] = s.text()
    return goldens


def unescape(lit):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), lit)


def check_literals(text, files):
    """Every "..."_cp literal must stand in the document with its quotes; where a
    table row quotes it, a number in the next cell is its length."""
    bad = 0
    count = 0
    for path in files:
        src = open(path, encoding="utf-8").read()
        for m in re.finditer(r'"((?:[^"\\\n]|\\.)*)"_cp', src):
            lit = unescape(m.group(1))
            count += 1
            quoted = f'"{lit}"'
            if quoted not in text:
                print(f"{path}: {quoted} not found", file=sys.stderr)
                bad += 1
                continue
            lengths = set()
            for row in re.findall(r"^\|.*$", text, flags=re.M):
                cells = [c.strip() for c in row.strip("|").split("|")]
                for k, c in enumerate(cells[:-1]):
                    if c == quoted and cells[k + 1].isdigit():
                        lengths.add(int(cells[k + 1]))
            for n in lengths:
                if n != len(lit):
                    print(f"{path}: {quoted} has {len(lit)} characters, the table says {n}", file=sys.stderr)
                    bad += 1
            print(f"ok {len(lit):3d} {'(length in table) ' if lengths else ''}{quoted}")
    print(f"{count} literals, {bad} problems")
    return bad == 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("doc")
    ap.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--check", nargs="+", metavar="FILE")
    a = ap.parse_args()
    text = open(a.doc, encoding="utf-8").read()
    if a.check:
        sys.exit(0 if check_literals(text, a.check) else 1)
    for name, screen in build(text).items():
        with open(os.path.join(a.out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(screen)
        print("wrote", name)


if __name__ == "__main__":
    main()
