"""Drives the real gridtip binary in a real terminal: a detached tmux session on a private socket.

A test starts the program with `Session(args)`, types at it with `send_keys`/`send_text`,
clicks with `click`, reads the screen back with `capture`/`screen_rows`, waits with `wait_for`,
and collects the exit status with `wait_exit`. Nothing here skips: when tmux cannot run, the
test fails and says why.
"""

import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

SCREEN_ROWS = 25
SCREEN_COLS = 80

_binary = None


def team_record(name, *ratings):
    """One 36-byte record of a ratings file: the name in code page 437, padded to 24, then the
    six ratings as little-endian 16-bit integers."""
    return struct.pack("<24s6h", name.ljust(24).encode("cp437"), *ratings)


def three_team_home(test, prefix):
    """A temporary home whose data directory holds a ratings file of Team 1 to Team 3, removed
    when the test ends: (home, XDG_DATA_HOME, the ratings file, its bytes)."""
    tmp = tempfile.TemporaryDirectory(prefix=prefix)
    test.addCleanup(tmp.cleanup)
    xdg = os.path.join(tmp.name, "xdg")
    os.makedirs(os.path.join(xdg, "gridtip"))
    data = os.path.join(xdg, "gridtip", "GTPSCF93.DAT")
    original = b"".join(team_record("Team %d" % i, 10 + i, 20, 1, 0, 0, 0) for i in range(1, 4))
    with open(data, "wb") as f:
        f.write(original)
    return tmp.name, xdg, data, original


class HarnessError(AssertionError):
    """The terminal harness could not do what a test asked."""


def binary():
    """The gridtip binary under test (the first command-line argument of the test script)."""
    if _binary is None:
        raise HarnessError("no gridtip binary given: run the test as `python3 test_x.py PATH`")
    return _binary


def main():
    """Runs the unittest cases of the calling script; argv[1] is the binary under test."""
    global _binary
    if len(sys.argv) < 2:
        sys.exit("usage: python3 %s PATH/TO/gridtip [unittest options]" % sys.argv[0])
    _binary = os.path.abspath(sys.argv.pop(1))
    if not os.access(_binary, os.X_OK):
        sys.exit("not an executable: %s" % _binary)
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    if result.testsRun == 0:
        sys.exit("no tests ran")
    sys.exit(0 if result.wasSuccessful() else 1)


def _clean_env():
    env = dict(os.environ)
    env.pop("TMUX", None)
    env.pop("TMUX_PANE", None)
    return env


def has_terminfo(name):
    return subprocess.run(["infocmp", name], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def default_term():
    """The TERM for a program inside tmux: tmux-256color where the terminal database has it
    (Debian's ncurses-term), else screen-256color."""
    return "tmux-256color" if has_terminfo("tmux-256color") else "screen-256color"


def mouse_encoding(term):
    """How ncurses expects mouse reports on `term`: 'sgr' when the terminfo entry's kmous is
    the SGR prefix (CSI <), else 'x10' (CSI M and three bytes)."""
    out = subprocess.run(["infocmp", "-1", "-x", term], capture_output=True, text=True)
    if out.returncode != 0:
        raise HarnessError("infocmp cannot read the terminfo entry %r: %s" % (term, out.stderr))
    for line in out.stdout.splitlines():
        line = line.strip().rstrip(",")
        if line.startswith("kmous="):
            return "sgr" if line[len("kmous="):].startswith("\\E[<") else "x10"
    raise HarnessError("terminfo entry %r has no mouse key (kmous)" % term)


def mouse_bytes(encoding, button, row, col, release=False):
    """The report a terminal sends for a mouse button at terminal cell (row, col), 0-based.
    `button` is 0 (left), 64 (wheel up) or 65 (wheel down)."""
    if encoding == "sgr":
        return ("\x1b[<%d;%d;%d%s" % (button, col + 1, row + 1, "m" if release else "M")).encode()
    code = 3 if release and button < 64 else button
    if col + 33 > 255 or row + 33 > 255:
        raise HarnessError("cell (%d, %d) cannot be encoded in an X10 mouse report" % (row, col))
    return bytes([0x1B, ord("["), ord("M"), 32 + code, 33 + col, 33 + row])


class Session:
    """gridtip running in its own tmux server, in a fresh temporary working directory.

    With `here` (the default) gridtip works on GTPSCF93.DAT in that directory (--here); without
    it, it starts as the installed command does, on the user's data directory.

    The pane runs a small shell script that records the terminal modes before and after the
    program, the program's pid and its exit status, then keeps the pane open so that the screen
    left behind can still be read.
    """

    def __init__(self, args=(), cols=SCREEN_COLS, rows=SCREEN_ROWS, term=None, env=None,
                 locale="C.UTF-8", program=None, workdir=None, here=True):
        if shutil.which("tmux") is None:
            raise HarnessError("tmux is not installed: the end-to-end tests need it")
        self.term = term or default_term()
        self.socket = "gridtip-%d-%s" % (os.getpid(), uuid.uuid4().hex[:10])
        self.target = "gt"
        self.dir = workdir or tempfile.mkdtemp(prefix="gridtip-e2e-")
        self._own_dir = workdir is None
        self._started = False
        self._socket_path = None
        self.cols = cols
        self.rows = rows
        argv = [program or binary()] + (["--here"] if here and program is None else [])
        argv += list(args)
        exports = {"TERM": self.term}
        if locale:
            exports["LC_ALL"] = locale
        exports.update(env or {})
        lines = ["export %s=%s" % (k, shlex.quote(v)) for k, v in exports.items()]
        lines += [
            "stty -g > stty.before",
            "echo 'before gridtip'",
            # The inner shell hands its pid over to the program, so the pid file names it.
            "sh -c 'echo $$ > pid.tmp && mv pid.tmp pid && exec \"$@\"' gridtip %s"
            % " ".join(shlex.quote(a) for a in argv),
            "status=$?",
            "stty -g > stty.after",
            "stty -a > stty.after.txt",
            "echo \"$status\" > status.tmp && mv status.tmp status",
            "echo 'after gridtip'",
            "exec sleep 100000",
        ]
        with open(os.path.join(self.dir, "run.sh"), "w") as f:
            f.write("\n".join(lines) + "\n")
        try:
            self._started = True
            self._tmux("new-session", "-d", "-s", self.target, "-x", str(cols), "-y", str(rows),
                       "-c", self.dir, "sh run.sh")
            self._socket_path = self.display("#{socket_path}")
            # Keep the size we asked for, whatever clients come and go.
            self._tmux("set-option", "-t", self.target, "window-size", "manual", check=False)
        except BaseException:
            self.close()
            raise

    # ---- plumbing

    def _tmux(self, *args, check=True):
        cmd = ["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args)
        try:
            out = subprocess.run(cmd, capture_output=True, text=True, env=_clean_env(),
                                 timeout=20)
        except (OSError, subprocess.TimeoutExpired) as e:
            raise HarnessError("tmux cannot run (%s): %s" % (" ".join(cmd), e))
        if check and out.returncode != 0:
            raise HarnessError("tmux failed (%s): %s" % (" ".join(args), out.stderr.strip()))
        return out.stdout

    def path(self, name):
        return os.path.join(self.dir, name)

    def close(self):
        if self._started:
            self._tmux("kill-server", check=False)
            self._started = False
            # A killed server may leave its socket behind.
            if self._socket_path:
                try:
                    os.unlink(self._socket_path)
                except OSError:
                    pass
        if self._own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # ---- input

    def send_keys(self, *keys):
        """tmux key names: 'Enter', 'Tab', 'BTab', 'F10', 'C-c', 'M-x', 'Up', 'PPage', ..."""
        self._tmux("send-keys", "-t", self.target, *keys)

    def send_text(self, text):
        """Literal text, each character as typed."""
        self._tmux("send-keys", "-t", self.target, "-l", "--", text)

    def send_bytes(self, data):
        """Raw bytes to the program's terminal input."""
        if data:
            self._tmux("send-keys", "-t", self.target, "-H", *("%02x" % b for b in data))

    def offset(self):
        """Where the 80 x 25 screen starts in the terminal (it is centred in a larger one)."""
        rows, cols = self.size()
        return max(0, (rows - SCREEN_ROWS) // 2), max(0, (cols - SCREEN_COLS) // 2)

    def click_terminal(self, row, col, button=0):
        """A press and release of a mouse button at a terminal cell."""
        enc = mouse_encoding(self.term)
        data = mouse_bytes(enc, button, row, col)
        if button < 64:
            data += mouse_bytes(enc, button, row, col, release=True)
        self.send_bytes(data)

    def click(self, row, col):
        """A left click at a cell of the 80 x 25 screen."""
        top, left = self.offset()
        self.click_terminal(top + row, left + col)

    def wheel(self, row, col, up=True):
        top, left = self.offset()
        self.click_terminal(top + row, left + col, button=64 if up else 65)

    def click_text(self, text, occurrence=0):
        """A left click on the first character of a text on the 80 x 25 screen."""
        row, col = self.find(text, occurrence)
        self.click(row, col)

    # ---- output

    def capture(self, colours=False):
        """The whole pane as text (with -e: with the SGR colour sequences)."""
        args = ["capture-pane", "-p", "-t", self.target]
        if colours:
            args.insert(1, "-e")
        return self._tmux(*args)

    def lines(self):
        """The pane's rows, each padded to the pane width."""
        rows, cols = self.size()
        got = self.capture().split("\n")[:rows]
        got += [""] * (rows - len(got))
        return [line.ljust(cols) for line in got]

    def screen_rows(self):
        """The 25 rows of the 80 x 25 screen area, each exactly 80 characters."""
        top, left = self.offset()
        return [line[left:left + SCREEN_COLS].ljust(SCREEN_COLS)
                for line in self.lines()[top:top + SCREEN_ROWS]]

    def find(self, text, occurrence=0):
        """(row, col) of a text on the 80 x 25 screen."""
        seen = 0
        for r, line in enumerate(self.screen_rows()):
            start = 0
            while True:
                c = line.find(text, start)
                if c < 0:
                    break
                if seen == occurrence:
                    return r, c
                seen += 1
                start = c + 1
        raise HarnessError("%r is not on the screen:\n%s" % (text, self.capture()))

    def display(self, fmt):
        """A tmux format expanded for the pane, e.g. "#{cursor_flag}" or "#{alternate_on}"."""
        return self._tmux("display-message", "-p", "-t", self.target, fmt).strip()

    def size(self):
        rows, cols = self.display("#{window_height} #{window_width}").split()
        return int(rows), int(cols)

    def resize(self, cols, rows):
        self._tmux("resize-window", "-t", self.target, "-x", str(cols), "-y", str(rows))
        self.cols, self.rows = cols, rows

    def wait_until(self, predicate, what, timeout=10.0):
        """Polls the pane until predicate(text) holds; fails with the last screen."""
        deadline = time.monotonic() + timeout
        while True:
            text = self.capture()
            if predicate(text):
                return text
            if time.monotonic() > deadline:
                raise HarnessError("timed out after %.1f s waiting for %s; the pane shows:\n%s"
                                   % (timeout, what, text))
            time.sleep(0.05)

    def wait_for(self, text, timeout=10.0):
        return self.wait_until(lambda t: text in t, repr(text), timeout)

    def wait_gone(self, text, timeout=10.0):
        return self.wait_until(lambda t: text not in t, "%r to go" % text, timeout)

    def open_matchups(self):
        """From the first screen to Matchups, as a user goes: OK, then Menu, then its P item."""
        self.wait_for("Instructions")
        self.send_keys("Enter")
        self.wait_for("Introduction")
        self.send_keys("M-m")
        self.wait_for("Pick This Week's Matchups")
        self.send_keys("p")
        self.wait_for("Home Team")

    # ---- the process

    def pid(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.path("pid")):
            if time.monotonic() > deadline:
                raise HarnessError("the program did not start; the pane shows:\n"
                                   + self.capture())
            time.sleep(0.02)
        with open(self.path("pid")) as f:
            return int(f.read())

    def signal(self, sig):
        os.kill(self.pid(), sig)

    def exited(self):
        return os.path.exists(self.path("status"))

    def wait_exit(self, timeout=10.0):
        """The program's exit status once it has ended."""
        deadline = time.monotonic() + timeout
        while not self.exited():
            if time.monotonic() > deadline:
                raise HarnessError("the program did not end within %.1f s; the pane shows:\n%s"
                                   % (timeout, self.capture()))
            time.sleep(0.02)
        with open(self.path("status")) as f:
            return int(f.read())

    def terminal_restored(self):
        """True when the terminal modes after the program equal those before it."""
        self.wait_exit()
        with open(self.path("stty.before")) as f:
            before = f.read().strip()
        with open(self.path("stty.after")) as f:
            after = f.read().strip()
        return before == after

    def stty_after(self):
        with open(self.path("stty.after.txt")) as f:
            return f.read()
