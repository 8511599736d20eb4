"""Two programs on one ratings file, in a real terminal (tmux): two `gridtip --teams` on the same
data directory. The first holds the file; the second is told at once that the file is in use,
and its save is refused with the fields kept, so the first one's new team is never overwritten.
Matchups, which only reads, works beside them; once both have ended, Teams opens as usual.

Run as: python3 test_two_writers.py path/to/gridtip
"""

import os
import tempfile
import time
import unittest

import tmuxlib
from tmuxlib import Session

RECORD = 36


record = tmuxlib.team_record


class TwoWritersTest(unittest.TestCase):
    def setUp(self):
        self.tmp, self.xdg, self.data, self.original = tmuxlib.three_team_home(
            self, "gridtip-writers-e2e-")

    def session(self, args=()):
        # Each program in a working directory of its own (the harness keeps its files there),
        # all on the one data directory.
        workdir = tempfile.mkdtemp(dir=self.tmp)
        s = Session(list(args), workdir=workdir, here=False,
                    env={"XDG_DATA_HOME": self.xdg, "HOME": self.tmp})
        self.addCleanup(s.close)
        return s

    def teams(self, shows="Offensive Strength"):
        s = self.session(["--teams", "--printer", "printer.out"])
        s.wait_for(shows)
        return s

    def contents(self):
        with open(self.data, "rb") as f:
            return f.read()

    def wait_for_length(self, length, timeout=10.0):
        deadline = time.monotonic() + timeout
        while len(self.contents()) != length:
            if time.monotonic() > deadline:
                self.fail("the ratings file is %d bytes, not %d" % (len(self.contents()), length))
            time.sleep(0.02)

    def test_the_second_writer_is_told_the_file_is_in_use_and_saves_nothing(self):
        first = self.teams()
        second = self.teams(shows="GTPSCF93.DAT is in use")
        self.assertNotIn("is in use", first.capture())

        first.send_text("First Team")
        first.send_keys("Tab")
        first.send_text("11")
        first.send_keys("M-s")
        self.wait_for_length(4 * RECORD)

        second.send_keys("Enter")
        second.wait_gone("is in use")
        second.send_text("Second Team")
        second.send_keys("M-s")
        second.wait_for("Nothing was saved.")
        second.send_keys("Enter")
        second.wait_gone("Nothing was saved.")
        self.assertIn("Second Team", second.capture(), "the fields keep what was typed")
        saved = self.contents()
        self.assertEqual(saved[:3 * RECORD], self.original)
        self.assertEqual(saved[3 * RECORD:], record("First Team", 11, 0, 0, 0, 0, 0))

        # A reader beside both writers sees the first one's team.
        reader = self.session()
        reader.open_matchups()
        reader.send_text("F")  # the home list jumps to the first team beginning with F
        reader.wait_for("First Team")
        reader.send_keys("C-c")
        self.assertEqual(reader.wait_exit(), 0)

        for s in (second, first):
            s.send_keys("M-x")
            self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(self.contents(), saved)

        # Both ended: the next Teams screen has the file to itself.
        again = self.teams()
        again.send_keys("M-l")
        again.wait_for("First Team")
        self.assertNotIn("is in use", again.capture())
        again.send_keys("M-x")
        self.assertEqual(again.wait_exit(), 0)


if __name__ == "__main__":
    tmuxlib.main()
