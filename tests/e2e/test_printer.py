"""A printer that does not take the Teams screen's lines, on a real terminal: a FIFO nobody reads
is unavailable at once, one whose reader takes nothing times out after the printer's time limit
(five seconds), and Ctrl+C or SIGTERM ends the program at once while it waits (SIGTERM by the
signal itself). The terminal is left in its modes and the ratings file as it was."""

import os
import signal
import struct
import tempfile
import termios
import time
import unittest

import ptylib
import tmuxlib

DATA = "GTPSCF93.DAT"
ORIGINAL = struct.pack("<24s6h", b"Auburn Tigers".ljust(24), 30, 10, 1, 0, 0, 0) * 3


def env():
    return dict(os.environ, TERM=tmuxlib.default_term(), LC_ALL="C.UTF-8")


class FullFifo:
    """The FIFO `lp` with a reader that takes nothing: its buffer is full."""

    def __init__(self, path):
        os.mkfifo(path)
        self.reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        try:
            while True:
                os.write(self.writer, b"f" * 4096)
        except BlockingIOError:
            pass

    def close(self):
        os.close(self.writer)
        os.close(self.reader)


def raw_mode(run):
    """True once the program has put the terminal into raw mode (its terminal is set up)."""
    return not run.termios_now()[3] & termios.ICANON


def wait_raw(run, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not raw_mode(run):
        if time.monotonic() > deadline:
            raise AssertionError("the program never set up the terminal")
        time.sleep(0.02)


class PrinterTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        with open(os.path.join(self.dir, DATA), "wb") as f:
            f.write(ORIGINAL)
        self.lp = os.path.join(self.dir, "lp")

    def tearDown(self):
        with open(os.path.join(self.dir, DATA), "rb") as f:
            self.assertEqual(f.read(), ORIGINAL, "the ratings file is as it was")
        self.tmp.cleanup()

    def start(self, printer="./lp"):
        return ptylib.PtyRun([tmuxlib.binary(), "--here", "--teams", "--printer", printer],
                             env=env(), cwd=self.dir)

    def ratings_descriptor(self):
        """The descriptor number the program holds the ratings file on, found in /proc while
        the Teams screen is loaded."""
        with self.start() as run:
            run.wait_for(b"Offensive Strength")
            data = os.path.realpath(os.path.join(self.dir, DATA))
            fds = [int(n) for n in os.listdir("/proc/%d/fd" % run.proc.pid)
                   if os.path.realpath("/proc/%d/fd/%s" % (run.proc.pid, n)) == data]
            run.send(b"\x1bx")
            self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(len(fds), 1, fds)
        return fds[0]

    def test_a_printer_that_is_the_ratings_files_own_descriptor_writes_nothing(self):
        # /proc/self/fd/N passes the start-up check (it names no ratings file until the program
        # has opened one); what the printer opens is compared with the ratings handle.
        fd = self.ratings_descriptor()
        os.remove(self.lp)  # the lines of the first start
        with self.start("/proc/self/fd/%d" % fd) as run:
            run.wait_for(b"Device unavailable in module TEAMS at address Form_Load")
            run.send(b"x")
            self.assertEqual(run.wait_exit(), 1)
        with open(os.path.join(self.dir, DATA), "rb") as f:
            self.assertEqual(f.read(), ORIGINAL, "nothing was printed into the ratings file")

    def test_a_fifo_nobody_reads_is_unavailable_at_once(self):
        os.mkfifo(self.lp)
        with self.start() as run:
            started = time.monotonic()
            run.wait_for(b"Device unavailable in module TEAMS at address Form_Load", timeout=3)
            self.assertLess(time.monotonic() - started, 3)
            run.send(b"x")
            self.assertEqual(run.wait_exit(), 1)
            self.assertEqual(run.termios_now(), run.termios_before)

    def test_a_printer_that_takes_nothing_times_out(self):
        fifo = FullFifo(self.lp)
        try:
            with self.start() as run:
                wait_raw(run)
                started = time.monotonic()
                run.wait_for(b"Device timeout in module TEAMS at address Form_Load", timeout=15)
                waited = time.monotonic() - started
                self.assertGreater(waited, 4.0)
                self.assertLess(waited, 10.0)
                run.send(b"x")
                self.assertEqual(run.wait_exit(), 1)
                self.assertEqual(run.termios_now(), run.termios_before)
        finally:
            fifo.close()

    def test_ctrl_c_and_sigterm_end_the_wait_for_the_printer(self):
        for name, send, status in (("Ctrl+C", lambda run: run.send(b"\x03"), 0),
                                   ("SIGTERM", lambda run: run.signal(signal.SIGTERM),
                                    -signal.SIGTERM)):
            with self.subTest(name):
                fifo = FullFifo(self.lp)
                try:
                    with self.start() as run:
                        wait_raw(run)
                        time.sleep(0.2)  # into the wait for the printer
                        started = time.monotonic()
                        send(run)
                        self.assertEqual(run.wait_exit(3), status)
                        self.assertLess(time.monotonic() - started, 3)
                        self.assertEqual(run.termios_now(), run.termios_before)
                        self.assertNotIn(b"Device timeout", run.output())
                finally:
                    fifo.close()
                    os.unlink(self.lp)


if __name__ == "__main__":
    tmuxlib.main()
