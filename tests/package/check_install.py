"""The installed course: `cmake --install` of a build into a scratch folder, and
the Debian package (inspected with dpkg-deb, unpacked into a scratch root, and
offered to apt in simulation). Each checks the files and their modes, that the
installed program starts from any directory and finds its data (the current
directory first), the manual page and the desktop entry; the package also its
control fields and that its dependencies cover every library the program loads.

    python3 tests/package/check_install.py --build build --deb build-deb/daktilorama_*.deb
"""

import argparse
import gzip
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
import tmuxlib  # noqa: E402

MAIN_MENU_MARK = "Daktilorama"
DATA_FILES = (["BT.DAT"] + ["fl%d.%s" % (n, lang) for n in range(1, 11) for lang in ("eng", "heb")]
              + ["words.eng.txt", "words.heb.txt"])
# Every file an installed course has, relative to its prefix.
EXPECTED = sorted(
    ["bin/daktilorama",
     "share/man/man6/daktilorama.6.gz",
     "share/applications/daktilorama.desktop",
     "share/icons/hicolor/scalable/apps/daktilorama.svg"]
    + ["share/daktilorama/" + n for n in DATA_FILES])


def project_version():
    with open(os.path.join(TOP, "CMakeLists.txt")) as f:
        return re.search(r"project\(daktilorama VERSION ([0-9.]+)", f.read()).group(1)


def run(cmd, **kw):
    kw.setdefault("capture_output", True)
    kw.setdefault("text", True)
    kw.setdefault("timeout", 120)
    return subprocess.run(cmd, **kw)


def files_under(root):
    found = []
    for d, _, names in os.walk(root):
        for n in names:
            found.append(os.path.relpath(os.path.join(d, n), root))
    return sorted(found)


# -- checks shared by both installs -------------------------------------------

def check_tree(prefix_dir):
    got = files_under(prefix_dir)
    assert got == EXPECTED, "installed files differ:\n  missing %s\n  extra %s" % (
        sorted(set(EXPECTED) - set(got)), sorted(set(got) - set(EXPECTED)))
    for rel in got:
        mode = stat.S_IMODE(os.stat(os.path.join(prefix_dir, rel)).st_mode)
        want = 0o755 if rel.startswith("bin/") else 0o644
        assert mode == want, "%s has mode %o, want %o" % (rel, mode, want)
    # The installed data are the ones the build made.
    return got


def check_data_matches_build(prefix_dir, build_data):
    for n in DATA_FILES:
        with open(os.path.join(prefix_dir, "share/daktilorama", n), "rb") as a, \
                open(os.path.join(build_data, n), "rb") as b:
            assert a.read() == b.read(), "installed %s differs from the built one" % n


def check_program_runs(exe, share_dir):
    exe = os.path.abspath(exe)
    version = run([exe, "--version"])
    assert version.returncode == 0 and version.stdout == "Daktilorama %s\n" % project_version(), version
    helped = run([exe, "--help"])
    assert helped.returncode == 0, helped
    assert os.path.realpath(share_dir) in helped.stdout, \
        "--help does not name the installed data folder %s:\n%s" % (share_dir, helped.stdout)

    # From an empty directory the installed data are used: the main menu comes up.
    empty = tempfile.mkdtemp(prefix="dk-inst-")
    try:
        with tmuxlib.Session(exe, cwd=empty) as s:
            s.start()
            s.wait_for(MAIN_MENU_MARK)
            s.send_keys("9")
            code, sig = s.wait_exit()
            assert (code, sig) == (0, None), "exit %s, signal %s" % (code, sig)
        assert os.listdir(empty) == [], "the course wrote into the current directory"

        # The current directory comes first: a BT.DAT there that cannot be read
        # (a directory) is the one opened, though the installed one is fine. Not a
        # terminal on standard input: --terminal, or it would look for a window.
        os.mkdir(os.path.join(empty, "BT.DAT"))
        r = run([exe, "--terminal"], cwd=empty, stdin=subprocess.DEVNULL, timeout=10)
        assert r.returncode == 5 and "Runtime error 5" in r.stderr, r
    finally:
        shutil.rmtree(empty, ignore_errors=True)


def check_manpage(path):
    with gzip.open(path, "rb") as f:
        page = f.read()
    lint = run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=page.decode("utf-8"))
    assert lint.returncode == 0 and lint.stderr == "", "groff warns:\n" + lint.stderr
    shown = run(["man", "-l", path], env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="",
                                               LANG="C.UTF-8", LC_ALL="C.UTF-8"))
    assert shown.returncode == 0, shown
    text = re.sub(r".\x08", "", shown.stdout)
    assert text.startswith("DAKTILORAMA(6)"), text[:200]
    for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES"):
        assert re.search(r"^%s$" % heading, text, re.M), "no %s section" % heading
    assert max(len(l) for l in text.splitlines()) <= 80, "the page is wider than 80 columns"


def check_desktop_entry(path):
    if shutil.which("desktop-file-validate"):
        v = run(["desktop-file-validate", path])
        assert v.returncode == 0 and v.stdout.strip() == "", v.stdout + v.stderr
    with open(path, encoding="utf-8") as f:
        entry = dict(l.rstrip("\n").split("=", 1) for l in f if "=" in l and not l.startswith("#"))
    # The desktop starts the course in its own window, not in a terminal.
    assert entry["Type"] == "Application" and entry["Terminal"] == "false", entry
    assert entry["Exec"] == "daktilorama --window" and entry["TryExec"] == "daktilorama", entry
    assert entry["Icon"] == "daktilorama", entry


# -- the two installs -----------------------------------------------------------

def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise AssertionError("%s not in %s/CMakeCache.txt" % (name, build))


def test_cmake_install(a):
    prefix = cache_value(a.build, "CMAKE_INSTALL_PREFIX")
    dest = tempfile.mkdtemp(prefix="dk-destdir-")
    try:
        r = run(["cmake", "--install", a.build], env=dict(os.environ, DESTDIR=dest))
        assert r.returncode == 0, r.stdout + r.stderr
        root = dest + prefix
        assert files_under(dest) == [os.path.join(prefix.lstrip("/"), f) for f in EXPECTED], \
            "files outside %s: %s" % (prefix, files_under(dest))
        check_tree(root)
        check_data_matches_build(root, os.path.join(a.build, "data"))
        check_program_runs(os.path.join(root, "bin/daktilorama"), os.path.join(root, "share/daktilorama"))
        check_manpage(os.path.join(root, "share/man/man6/daktilorama.6.gz"))
        check_desktop_entry(os.path.join(root, "share/applications/daktilorama.desktop"))
    finally:
        shutil.rmtree(dest, ignore_errors=True)


def deb_fields(deb):
    r = run(["dpkg-deb", "-f", deb])
    assert r.returncode == 0, r.stderr
    fields, last = {}, None
    for line in r.stdout.splitlines():
        if line.startswith(" ") and last:
            fields[last] += "\n" + line
        else:
            last, _, value = line.partition(":")
            fields[last] = value.strip()
    return fields


def depends_names(depends):
    """The package names of a Depends field (each alternative of each entry)."""
    names = set()
    for entry in depends.split(","):
        for alt in entry.split("|"):
            names.add(re.sub(r"[\s(:].*", "", alt.strip()))
    return names


def test_deb_control(a):
    f = deb_fields(a.deb)
    assert f["Package"] == "daktilorama", f
    assert f["Version"] == project_version(), f
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    assert f["Architecture"] == arch, f
    assert f["Section"] == "education" and f["Priority"] == "optional", f
    assert re.match(r".+ <[^@\s]+@[^@\s]+>$", f["Maintainer"]), f["Maintainer"]
    assert f["Description"].startswith("touch-typing course") and "\n " in f["Description"], f["Description"]
    names = depends_names(f["Depends"])
    for needed in ("libc6", "libfribidi0", "libsdl2-2.0-0", "libsqlite3-0"):
        assert needed in names, "%s not in Depends: %s" % (needed, f["Depends"])
    assert not any(n.startswith("libstdc++") for n in names), "the C++ runtime is linked in: " + f["Depends"]
    assert os.path.basename(a.deb) == "daktilorama_%s_%s.deb" % (f["Version"], arch), a.deb


def test_deb_contents(a):
    r = run(["dpkg-deb", "-c", a.deb])
    assert r.returncode == 0, r.stderr
    files, dirs = [], []
    for line in r.stdout.splitlines():
        perms, owner, _size, _date, _time, path = line.split(None, 5)
        assert owner == "root/root", line
        path = path[2:] if path.startswith("./") else path
        if perms.startswith("d"):
            dirs.append(path)
            assert perms == "drwxr-xr-x", line
        else:
            files.append(path)
            want = "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--"
            assert perms == want, line
    assert sorted(files) == ["usr/" + f for f in EXPECTED], \
        "package files differ:\n  missing %s\n  extra %s" % (
            sorted(set("usr/" + f for f in EXPECTED) - set(files)),
            sorted(set(files) - set("usr/" + f for f in EXPECTED)))


def test_deb_unpacked(a):
    root = tempfile.mkdtemp(prefix="dk-debroot-")
    try:
        r = run(["dpkg-deb", "-x", a.deb, root])
        assert r.returncode == 0, r.stderr
        exe = os.path.join(root, "usr/bin/daktilorama")
        check_tree(os.path.join(root, "usr"))
        # Stripped, and built for /usr, so that its compiled-in data folder (used when
        # the program is started from a copy elsewhere) is the package's.
        fileinfo = run(["file", "-b", exe]).stdout
        assert "ELF" in fileinfo and "not stripped" not in fileinfo, fileinfo
        prefix = cache_value(os.path.dirname(os.path.abspath(a.deb)), "CMAKE_INSTALL_PREFIX")
        assert prefix == "/usr", "the package was built for %s" % prefix
        check_program_runs(exe, os.path.join(root, "usr/share/daktilorama"))
        check_manpage(os.path.join(root, "usr/share/man/man6/daktilorama.6.gz"))
        check_desktop_entry(os.path.join(root, "usr/share/applications/daktilorama.desktop"))
        check_dependencies_cover_libraries(exe, depends_names(deb_fields(a.deb)["Depends"]))
    finally:
        shutil.rmtree(root, ignore_errors=True)


def owner_package(path):
    """The Debian package that owns a library file (through its real path)."""
    for p in (path, os.path.realpath(path)):
        r = run(["dpkg", "-S", p])
        if r.returncode == 0:
            return r.stdout.split(":")[0].strip()
        # /lib is a link to /usr/lib on merged-/usr systems; dpkg knows one of them.
        alt = p.replace("/usr/lib/", "/lib/", 1) if p.startswith("/usr/lib/") else p.replace("/lib/", "/usr/lib/", 1)
        r = run(["dpkg", "-S", alt])
        if r.returncode == 0:
            return r.stdout.split(":")[0].strip()
    raise AssertionError("no package owns %s" % path)


def check_dependencies_cover_libraries(exe, depends):
    """Every shared library the program is linked with (the C library and fribidi),
    and those it loads when first needed (SDL, SQLite), belongs to a package the
    Debian package depends on."""
    ldd = run(["ldd", exe])
    assert ldd.returncode == 0, ldd.stderr
    libs = {}
    for line in ldd.stdout.splitlines():
        m = re.match(r"\s*(\S+) => (\S+)", line)
        if m:
            libs[m.group(1)] = m.group(2)
    assert "libc.so.6" in libs, ldd.stdout
    linked = {"libc.so.6", "libfribidi.so.0"}
    assert set(libs) == linked, "linked with other than %s: %s" % (sorted(linked), sorted(libs))
    for soname in ("libSDL2-2.0.so.0", "libsqlite3.so.0"):
        path = run(["sh", "-c", "ldconfig -p | awk '$1 == \"%s\" { print $NF; exit }'" % soname]).stdout.strip()
        assert path, "%s is not installed here" % soname
        libs[soname] = path
    for name, path in sorted(libs.items()):
        pkg = owner_package(path)
        assert pkg in depends, "%s comes from %s, which the package does not depend on (%s)" % (
            name, pkg, sorted(depends))


def test_apt_accepts_the_package(a):
    """apt resolves the package's dependencies on this Debian (a simulation: nothing
    is installed)."""
    r = run(["apt-get", "install", "-s", "--no-download", os.path.abspath(a.deb)])
    assert r.returncode == 0, r.stdout + r.stderr
    assert re.search(r"^Inst daktilorama ", r.stdout, re.M), r.stdout


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True, help="a configured and built build folder")
    p.add_argument("--deb", required=True, help="the Debian package (scripts/package.sh)")
    p.add_argument("-k", default="")
    a = p.parse_args()
    tests = [(n, f) for n, f in sorted(globals().items()) if n.startswith("test_") and a.k in n]
    failed = []
    for name, fn in tests:
        t0 = time.monotonic()
        try:
            fn(a)
            print("PASS %s (%.2f s)" % (name, time.monotonic() - t0), flush=True)
        except Exception:
            failed.append(name)
            print("FAIL %s (%.2f s)" % (name, time.monotonic() - t0), flush=True)
            traceback.print_exc()
    print("%d passed, %d failed" % (len(tests) - len(failed), len(failed)))
    sys.exit(1 if failed or not tests else 0)


if __name__ == "__main__":
    main()
