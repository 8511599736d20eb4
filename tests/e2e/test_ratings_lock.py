"""gridtip-ratings beside gridtip's Teams screen, two real programs on one ratings file (as in
test_two_writers.py): while the screen holds the file, `fit` onto it and `import` into it say
that it is in use and change nothing, status 1; `fit -o` another file works; the screen's own
save still lands; once the screen has ended, `fit` replaces the file and keeps what the screen
saved in the backup.

Run as: python3 test_ratings_lock.py path/to/gridtip
"""

import os
import subprocess
import time
import unittest

import tmuxlib
from tmuxlib import Session
from toollib import TOOL

RECORD = 36
SEASON = (b"date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
          b"away_points,spread\n"
          b"2025-09-06,1,regular,0,Team 1,fbs,Team 2,fbs,21,14,-3\n"
          b"2025-09-13,2,regular,0,Team 2,fbs,Team 3,fbs,10,17,2.5\n")


class RatingsLockTest(unittest.TestCase):
    def setUp(self):
        self.tmp, self.xdg, self.data, self.original = tmuxlib.three_team_home(
            self, "gridtip-lock-e2e-")
        self.season = os.path.join(self.tmp, "s.csv")
        with open(self.season, "wb") as f:
            f.write(SEASON)
        self.csv = os.path.join(self.tmp, "t.csv")
        with open(self.csv, "wb") as f:
            f.write(b"name,offense,defense,hf,hd,rd,rf\nTeam 9,1,2,0,0,0,0\n")
        self.env = dict(os.environ, XDG_DATA_HOME=self.xdg, HOME=self.tmp)

    def tool(self, *args):
        return subprocess.run([TOOL, *args], capture_output=True, cwd=self.tmp, env=self.env,
                              timeout=120)

    def contents(self, path=None):
        with open(path or self.data, "rb") as f:
            return f.read()

    def wait_for_length(self, length, timeout=10.0):
        deadline = time.monotonic() + timeout
        while len(self.contents()) != length:
            if time.monotonic() > deadline:
                self.fail("the ratings file is %d bytes, not %d" % (len(self.contents()), length))
            time.sleep(0.02)

    def test_a_writer_of_the_file_the_teams_screen_holds_changes_nothing(self):
        teams = Session(["--teams", "--printer", "printer.out"], workdir=self.tmp, here=False,
                        env={"XDG_DATA_HOME": self.xdg, "HOME": self.tmp})
        self.addCleanup(teams.close)
        teams.wait_for("Offensive Strength")
        in_use = b"%s is in use: another program (gridtip, on its Teams screen)" % (
            self.data.encode())
        for what, args in (("fit onto the user's file", ["fit", self.season, "-q"]),
                           ("fit -o the file", ["fit", self.season, "-q", "-o", self.data]),
                           ("import", ["import", self.csv, self.data])):
            with self.subTest(what):
                result = self.tool(*args)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(in_use, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(self.contents(), self.original)
                self.assertFalse(os.path.exists(self.data + ".bak"))
        other = os.path.join(self.tmp, "other.DAT")
        result = self.tool("fit", self.season, "-q", "-o", other)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(self.contents(other)), 3 * RECORD)

        # The screen's save lands: nothing replaced the file under it.
        teams.send_text("Saved Team")
        teams.send_keys("Tab")
        teams.send_text("11")
        teams.send_keys("M-s")
        self.wait_for_length(4 * RECORD)
        saved = self.contents()
        self.assertNotIn("in use", teams.capture())
        teams.send_keys("M-x")
        self.assertEqual(teams.wait_exit(), 0)

        # Once the screen has ended the file is the tool's; the backup holds the screen's save.
        result = self.tool("fit", self.season, "-q")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.contents(self.data + ".bak"), saved)
        self.assertNotEqual(self.contents(), saved)


if __name__ == "__main__":
    tmuxlib.main()
