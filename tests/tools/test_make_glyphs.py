"""The glyph table generator refuses what it cannot build from: a missing hex
file, a code page 862 character without a glyph, a glyph that is not 8x16; and
from a good file writes one 16-row glyph for each of the 256 bytes.

usage: test_make_glyphs.py MAKE_GLYPHS_PY CP862_HPP UNIFONT_HEX
"""

import os
import re
import subprocess
import sys
import tempfile


def run(script, cp862, hex_path, out):
    p = subprocess.run([sys.executable, script, cp862, hex_path, out],
                       capture_output=True, text=True)
    return p.returncode, p.stderr


def main():
    script, cp862, real_hex = sys.argv[1:4]
    failures = []
    with open(real_hex, encoding="ascii") as f:
        lines = f.read().splitlines()
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "glyphs.cpp")

        def refuses(name, hex_lines, expected):
            path = os.path.join(tmp, name + ".hex")
            if hex_lines is not None:
                with open(path, "w", encoding="ascii") as f:
                    f.write("\n".join(hex_lines) + "\n")
            code, err = run(script, cp862, path, out)
            if code == 0 or expected not in err or os.path.exists(out):
                failures.append(f"{name}: exit {code}, stderr {err!r}, "
                                f"output {'written' if os.path.exists(out) else 'absent'}")

        refuses("missing", None, "cannot read the Unifont glyphs")
        refuses("no_alef", [ln for ln in lines if not ln.startswith("05D0:")],
                "no glyph for U+05D0 (byte 0x80)")
        refuses("wide_a", ["0041:" + "0" * 64 if ln.startswith("0041:") else ln for ln in lines],
                "the glyph of U+0041 (byte 0x41) is not 8x16")

        code, err = run(script, cp862, real_hex, out)
        if code != 0:
            failures.append(f"the real hex file: exit {code}, {err!r}")
        else:
            with open(out, encoding="ascii") as f:
                rows = re.findall(r"\{\{((?:0x[0-9A-F]{2}, ){15}0x[0-9A-F]{2})\}\},\s+// 0x([0-9A-F]{2})",
                                  f.read())
            if [int(b, 16) for _, b in rows] != list(range(256)):
                failures.append(f"the table has {len(rows)} glyph rows, not the bytes 0..255")
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


sys.exit(main())
