"""A ratings file whose team names hold terminal control sequences (clear screen, set the title,
move the cursor, query the terminal, reset it), BEL, C1 bytes, NULs and 0xFF. The names show as
their code page 437 glyphs (NUL as a blank) in the lists, the Winner and Bet fields and the Teams
screen's name field, and no sequence from the file reaches the terminal: the bytes the program
writes to its pseudo-terminal are checked one by one, and tmux shows what a person sees."""

import os
import struct
import tempfile
import unittest

import ptylib
import tmuxlib
from tmuxlib import Session

NAMES = [
    b"\x1b]0;PWNED\x07\x1b[2J\x1b[99;99H\x9b\xff",  # title, clear screen, cursor move, CSI
    b"N\x00U\x00L\x9b31m\x9d0;X\x9c\x90q\x9c\x85\x07\x07\xff\x1bc!",  # C1 controls, BEL, reset
    b"\x1b[6n\x1bP+q544e\x1b\\\x1b[>c\x00\x00ok!!",  # terminal queries and a DCS string
]

# Sequences from the names that must never reach the terminal. The program's own output uses
# none of them.
FORBIDDEN = [b"\x1b]", b"\x07", b"\x1b[2J", b"\x1b[99;99H", b"\x1bc", b"\x1b[6n", b"\x1bP",
             b"\x1b\\", b"\x1b[>c"]

# What code page 437 shows for the bytes below 0x20 that the names use.
LOW_GLYPHS = {0x00: " ", 0x07: "\u2022", 0x1b: "\u2190"}


def glyphs(name):
    """A name as the screen shows it."""
    return "".join(LOW_GLYPHS.get(b, bytes([b]).decode("cp437")) for b in name)


def ratings_file(directory):
    path = os.path.join(directory, "GTPSCF93.DAT")
    data = b"".join(struct.pack("<24s6h", n, 10 + i, 5, 1, 0, 0, 1) for i, n in enumerate(NAMES))
    with open(path, "wb") as f:
        f.write(data)
    return path, data


def env():
    return dict(os.environ, TERM=tmuxlib.default_term(), LC_ALL="C.UTF-8")


class RawBytesTest(unittest.TestCase):
    def check_output(self, out):
        # Every byte written is part of well-formed UTF-8 or of the program's own sequences.
        text = out.decode("utf-8")
        c1 = [hex(ord(c)) for c in text if 0x80 <= ord(c) <= 0x9f]
        self.assertEqual(c1, [], "C1 control characters reached the terminal")
        for seq in FORBIDDEN:
            self.assertNotIn(seq, out, "%r from the file reached the terminal" % seq)
        # The raw bytes of a name nowhere, its glyphs in their place.
        for name in NAMES:
            self.assertNotIn(name.rstrip(b"!"), out)
        return text

    def run_program(self, args, first, steps):
        """Sends each key of `steps` once the program has written what the one before it leads
        to: (key, the bytes it leads to, how many times they are to be written after it)."""
        with tempfile.TemporaryDirectory() as tmp:
            path, data = ratings_file(tmp)
            argv = [tmuxlib.binary(), "--here"] + args + ["--printer", os.path.join(tmp, "printer.out")]
            with ptylib.PtyRun(argv, env=env(), cwd=tmp) as run:
                run.wait_for(first.encode())
                for key, shows, times in steps:
                    before = len(run.output())
                    run.send(key)
                    run.wait_until(lambda out: out[before:].count(shows) >= times,
                                   "%r written %d times" % (shows, times))
                run.send(b"\x03")
                self.assertEqual(run.wait_exit(), 0)
                out = run.output()
            with open(path, "rb") as f:
                self.assertEqual(f.read(), data)
        return self.check_output(out)

    def test_matchups_lists_and_fields(self):
        # Instructions -> Introduction -> Pick This Week's Matchups; then a home team and a
        # visitor selected. The bet timer flashes its text (NO BET! for these two) about twice a
        # second: by its second flash after the keys, the winner timer has written the winner's
        # name and the bet timer has run on the selection.
        text = self.run_program([], "Instructions", [
            (b"\r", b"Introduction", 1),
            (b"\x1bm", b"ick This Week", 1),  # the P is drawn apart, highlighted
            (b"p", b"Visitor", 1),
            (b"\x1b[B\t\x1b[B\x1b[B\x1b[B", b"NO BET!", 2)])
        for name in NAMES:
            self.assertIn(glyphs(name[:10]), text)

    def test_teams_name_field(self):
        # Each key shows the next record, whose name is drawn before the next key is sent.
        text = self.run_program(["--teams"], "Offensive Strength", [
            (key, glyphs(name[:10]).encode(), 1)
            for key, name in zip((b"\x1bf", b"\x1bt", b"\x1bt"), NAMES)])
        # The terminal is sent only the cells that change, so only the names' first characters
        # are sure to be written as they stand.
        for name in NAMES:
            self.assertIn(glyphs(name[:10]), text)


def shown(name):
    """A name as tmux shows it: 0xFF is a no-break space, trailing blanks are not told apart."""
    return glyphs(name).replace("\u00a0", " ").rstrip()


def rows_with(session, name):
    return [r for r in session.screen_rows() if shown(name) in r.replace("\u00a0", " ")]


class ScreenTest(unittest.TestCase):
    def test_the_teams_name_field_shows_the_glyphs(self):
        with tempfile.TemporaryDirectory() as tmp:
            ratings_file(tmp)
            printer = os.path.join(tmp, "printer.out")
            with Session(["--teams", "--printer", printer], workdir=tmp) as s:
                s.wait_for("Offensive Strength")
                title = s.display("#{pane_title}")
                s.send_keys("M-f")
                for i, name in enumerate(NAMES):
                    if i:
                        s.send_keys("M-t")
                    s.wait_until(lambda _: rows_with(s, name), "record %d on show" % (i + 1))
                    self.assertEqual(len(rows_with(s, name)), 1)
                self.assertEqual(s.display("#{pane_title}"), title)
                s.send_keys("M-x")
                self.assertEqual(s.wait_exit(), 0)
                self.assertTrue(s.terminal_restored(), s.stty_after())

    def test_a_person_sees_the_glyphs_and_the_terminal_is_untouched(self):
        with tempfile.TemporaryDirectory() as tmp:
            ratings_file(tmp)
            printer = os.path.join(tmp, "printer.out")
            with Session(["--printer", printer], workdir=tmp) as s:
                s.wait_for("Instructions")
                title = s.display("#{pane_title}")
                s.send_keys("Enter")
                s.wait_for("Introduction")
                s.send_keys("M-m")
                s.send_keys("p")
                s.wait_for("Visitor")
                s.send_keys("Down", "Tab", "Down", "Down")
                s.wait_for("N U L")
                # Each name on the rows of both lists; the winner's in Winner too, once the
                # timers have written the winner and the bet.
                screen = s.wait_until(
                    lambda t: "NO BET!" in t and len(rows_with(s, NAMES[1])) >= 2,
                    "the winner and the bet written")
                for name in NAMES:
                    self.assertGreaterEqual(len(rows_with(s, name)), 1,
                                            "%r not on\n%s" % (shown(name), s.capture()))
                self.assertIn("Visitor", screen, "the screen was not cleared")
                self.assertEqual(s.display("#{pane_title}"), title, "the title was not set")
                self.assertNotIn("PWNED", s.display("#{pane_title}"))
                s.send_keys("C-c")
                self.assertEqual(s.wait_exit(), 0)
                self.assertTrue(s.terminal_restored(), s.stty_after())


if __name__ == "__main__":
    tmuxlib.main()
