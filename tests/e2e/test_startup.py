"""Starting where the program cannot run, or would do harm: standard descriptors closed or not a
terminal, an output that goes away (SIGPIPE), and a printer that is the ratings file. Each ends
with a one-line message and its status, and the terminal is left in the modes it had."""

import os
import tempfile
import unittest

import ptylib
import tmuxlib

DATA = "GTPSCF93.DAT"


def env():
    e = dict(os.environ, TERM=tmuxlib.default_term(), LC_ALL="C.UTF-8")
    return e


record = tmuxlib.team_record


def run_shell(script, cwd, shell="/bin/sh", timeout=5.0, stderr_pipe=False, then=None):
    """Runs `script` with $0 the binary under test on a pseudo-terminal; returns the status, what
    the terminal received and whether the terminal modes were left as they were."""
    with ptylib.PtyRun([shell, "-c", script, tmuxlib.binary()], env=env(), cwd=cwd,
                       stderr_pipe=stderr_pipe) as run:
        if then is not None:
            then(run)
        status = run.wait_exit(timeout)
        return status, run.output(), run.termios_now() == run.termios_before


class StandardStreamsTest(unittest.TestCase):
    def test_closed_or_redirected_standard_streams_get_a_message_and_status_one(self):
        cases = [
            # shell redirections, status, what the terminal shows
            ("</dev/null", 1, b"the standard input is not a terminal"),
            ("<&-", 1, b"the standard input is not a terminal"),
            (">/dev/null", 1, b"the standard output is not a terminal"),
            (">&-", 1, b"the standard output is not a terminal"),
            ("--teams 0<&- 1>&-", 1, b"the standard input is not a terminal"),
        ]
        for redirect, status, text in cases:
            with self.subTest(redirect), tempfile.TemporaryDirectory() as tmp:
                got, out, restored = run_shell('exec "$0" --here %s' % redirect, tmp)
                self.assertEqual(got, status, out[-300:])
                self.assertIn(text, out)
                self.assertEqual(out.count(b"\n"), 1, "one line: %r" % out)
                self.assertTrue(restored)
                self.assertNotIn(b"\x1b[?1049h", out, "the screen was never taken over")
                self.assertEqual(os.listdir(tmp), [], "no ratings file made")

    def test_help_and_version_need_no_terminal(self):
        for args, text in (("--help", "Usage: gridtip"), ("--version", "gridtip ")):
            with self.subTest(args), tempfile.TemporaryDirectory() as tmp:
                got, out, _ = run_shell('exec "$0" --here %s <&- >out.txt' % args, tmp)
                self.assertEqual(got, 0, out)
                with open(os.path.join(tmp, "out.txt")) as f:
                    self.assertIn(text, f.read())
                got, out, _ = run_shell('exec "$0" --here %s </dev/null >&-' % args, tmp)
                self.assertEqual(got, 0, out)


class BrokenOutputTest(unittest.TestCase):
    def test_an_output_that_goes_away_ends_with_status_one_and_the_terminal_restored(self):
        def end_report(run):
            run.wait_for(b"Device unavailable")
            run.send(b"x")

        cases = [
            # The screen into a pipe that closes after 3000 bytes: refused before raw mode.
            ('"$0" --here | head -c 3000 >/dev/null; exit "${PIPESTATUS[0]}"', None),
            # The run-time error report repeated on a standard error whose reader is gone: the
            # write fails, the status is still the report's.
            ('"$0" --here --teams --printer /dev/gridtip-no-printer 2>&1 >/dev/tty | true; '
             'exit "${PIPESTATUS[0]}"', end_report),
        ]
        for script, then in cases:
            with self.subTest(script), tempfile.TemporaryDirectory() as tmp:
                got, out, restored = run_shell(script, tmp, shell="/bin/bash", then=then)
                self.assertEqual(got, 1, out[-300:])
                self.assertTrue(restored, "the terminal is left in its modes")


class PrinterIsTheRatingsFileTest(unittest.TestCase):
    def test_a_printer_that_is_the_ratings_file_is_refused_at_startup(self):
        original = record("Auburn Tigers", 30, 10, 1, 0, 0, 0) * 2
        for exists in (True, False):
            with tempfile.TemporaryDirectory() as tmp:
                os.symlink(DATA, os.path.join(tmp, "lp"))
                os.mkdir(os.path.join(tmp, "sub"))
                for printer in (DATA, "./" + DATA, os.path.join(tmp, DATA), "sub/../" + DATA,
                                "lp"):
                    with self.subTest(printer=printer, exists=exists):
                        if exists:
                            with open(os.path.join(tmp, DATA), "wb") as f:
                                f.write(original)
                        with ptylib.PtyRun([tmuxlib.binary(), "--here", "--teams", "--printer", printer],
                                           env=env(), cwd=tmp, stderr_pipe=True) as run:
                            self.assertEqual(run.wait_exit(5.0), 2, run.output()[-300:])
                            self.assertIn(b"names the ratings file GTPSCF93.DAT", run.stderr)
                            self.assertEqual(run.stderr.count(b"\n"), 1)
                            self.assertNotIn(b"\x1b[?1049h", run.output())
                        path = os.path.join(tmp, DATA)
                        if exists:
                            with open(path, "rb") as f:
                                self.assertEqual(f.read(), original)
                        else:
                            self.assertFalse(os.path.lexists(path))


if __name__ == "__main__":
    tmuxlib.main()
