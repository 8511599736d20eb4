"""Signals in a real terminal (tmux): Ctrl+C, typed, ends the program as its quit command does,
with status 0; SIGINT, SIGTERM and SIGHUP end it the same way, and then it dies of the signal,
so that the shell sees it was stopped (130, 143, 129); SIGSEGV and SIGABRT put the terminal back
and the program then dies of the signal. Each arrives while the Teams screen holds the ratings
file open with a record on show. Afterwards the terminal is in its normal mode again (echo,
canonical input, cursor visible, main screen) and the ratings file is as it was."""

import os
import signal
import tempfile
import unittest

import tmuxlib
from tmuxlib import Session

TEAMS = [("Auburn Tigers", 30, 10, 1, 0, 0, 0), ("Baylor Bears", 15, -20, 0, 0, 1, 0)]


record = tmuxlib.team_record


def pane_modes(session):
    names = ["alternate_on", "cursor_flag", "keypad_flag", "mouse_any_flag",
             "mouse_button_flag", "mouse_standard_flag", "mouse_sgr_flag"]
    out = session.display(" ".join("#{%s}" % n for n in names))
    return dict(zip(names, (int(v or 0) for v in out.split())))


def stty_flags(text):
    """The settings `stty -a` lists, as a set of words ("echo", "-icanon", ...)."""
    return set(text.replace(";", " ").split())


class SignalTest(unittest.TestCase):
    CASES = [
        # name, how it is sent, the shell's status afterwards
        ("Ctrl+C", lambda s: s.send_keys("C-c"), 0),
        ("SIGINT", lambda s: s.signal(signal.SIGINT), 128 + signal.SIGINT),
        ("SIGTERM", lambda s: s.signal(signal.SIGTERM), 128 + signal.SIGTERM),
        ("SIGHUP", lambda s: s.signal(signal.SIGHUP), 128 + signal.SIGHUP),
        ("SIGSEGV", lambda s: s.signal(signal.SIGSEGV), 128 + signal.SIGSEGV),
        ("SIGABRT", lambda s: s.signal(signal.SIGABRT), 128 + signal.SIGABRT),
    ]

    def test_each_signal_leaves_the_terminal_in_its_normal_mode(self):
        for name, send, status in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                data = os.path.join(tmp, "GTPSCF93.DAT")
                original = b"".join(record(*t) for t in TEAMS)
                with open(data, "wb") as f:
                    f.write(original)
                printer = os.path.join(tmp, "printer.out")
                # The program runs with core files off, so a fatal signal leaves none behind;
                # exec keeps the pid the harness signals.
                argv = ["-c", 'ulimit -c 0; exec "$0" "$@"', tmuxlib.binary(),
                        "--here", "--teams", "--printer", printer]
                with Session(argv, workdir=tmp, program="/bin/sh") as s:
                    s.wait_for("Offensive Strength")
                    s.send_keys("M-f")  # record 1 on show, the file open
                    s.wait_for("Auburn Tigers")
                    running = pane_modes(s)
                    self.assertEqual(running["alternate_on"], 1)
                    self.assertEqual(running["mouse_standard_flag"], 1)

                    send(s)
                    self.assertEqual(s.wait_exit(), status)
                    self.assertTrue(s.terminal_restored(), s.stty_after())
                    flags = stty_flags(s.stty_after())
                    for mode in ("echo", "icanon", "isig", "icrnl", "opost"):
                        self.assertIn(mode, flags, mode)
                        self.assertNotIn("-" + mode, flags, mode)
                    screen = s.wait_for("after gridtip")
                    self.assertIn("before gridtip", screen, "the main screen is back")
                    self.assertNotIn("Offensive Strength", screen)
                    after = pane_modes(s)
                    self.assertEqual(after["alternate_on"], 0, "main screen")
                    self.assertEqual(after["cursor_flag"], 1, "cursor visible")
                    for mode in ("keypad_flag", "mouse_any_flag", "mouse_button_flag",
                                 "mouse_standard_flag", "mouse_sgr_flag"):
                        self.assertEqual(after[mode], 0, mode)
                with open(data, "rb") as f:
                    self.assertEqual(f.read(), original, "the ratings file is as it was")
                for leftover in os.listdir(tmp):
                    self.assertFalse(leftover.startswith("core"), leftover)


if __name__ == "__main__":
    tmuxlib.main()
