"""The command line, run on a real pseudo-terminal: --help and --version answer
and end, anything else is refused with exit code 2, and in every case the
terminal gets nothing but that text (the course does not start)."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmuxlib  # noqa: E402

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def project_version():
    with open(os.path.join(TOP, "CMakeLists.txt")) as f:
        return re.search(r"project\(daktilorama VERSION ([0-9.]+)", f.read()).group(1)


def run_on_pty(exe, args, cwd):
    """Runs the program with a pseudo-terminal as its standard input, output and
    error; returns (exit code, bytes the terminal got)."""
    master, slave = os.openpty()
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    p = subprocess.Popen([exe] + args, stdin=slave, stdout=slave, stderr=slave, cwd=cwd,
                         env=env, start_new_session=True)
    os.close(slave)
    got = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO: every holder of the terminal's other side is gone
            break
        if not chunk:
            break
        got += chunk
    os.close(master)
    return p.wait(timeout=10), got


def test_answers_and_refusals(env):
    cwd = env.temp_dir()
    cases = [
        (["--version"], 0, lambda t: t == "Daktilorama %s\r\n" % project_version()),
        (["--help"], 0, lambda t: t.startswith("Usage: daktilorama [--help | --version]\r\n")
         and "daktilorama(6)" in t),
        (["--bogus"], 2, lambda t: t == "daktilorama: unknown argument '--bogus' "
         "(see daktilorama --help)\r\n"),
        (["BT.DAT"], 2, lambda t: t.count("\n") == 1 and "'BT.DAT'" in t),
        (["--help", "extra"], 2, lambda t: t.count("\n") == 1 and "'extra'" in t),
    ]
    for args, code, check in cases:
        rc, got = run_on_pty(env.exe, args, cwd)
        text = got.decode("utf-8", errors="replace")
        assert rc == code, "%s: exit %d, want %d; got %r" % (args, rc, code, text)
        assert "\x1b" not in text, "%s: the terminal was touched: %r" % (args, text)
        assert check(text), "%s: %r" % (args, text)


def test_help_goes_to_stdout_and_refusal_to_stderr(env):
    cwd = env.temp_dir(with_data=False)
    r = subprocess.run([env.exe, "--help"], capture_output=True, cwd=cwd, timeout=10)
    assert r.returncode == 0 and r.stderr == b"" and b"--version" in r.stdout, r
    r = subprocess.run([env.exe, "-x"], capture_output=True, cwd=cwd, timeout=10)
    assert r.returncode == 2 and r.stdout == b"" and r.stderr.count(b"\n") == 1, r
    # Output that cannot be written is an error, not a silent success.
    with open("/dev/full", "w") as full:
        r = subprocess.run([env.exe, "--version"], stdout=full, stderr=subprocess.PIPE, cwd=cwd, timeout=10)
    assert r.returncode == 1 and b"write error" in r.stderr, r


if __name__ == "__main__":
    tmuxlib.main(globals())
