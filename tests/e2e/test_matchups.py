"""The Matchups screen in a real terminal: teams picked with the keyboard and the mouse, a spread
typed, and the winner and the bet read back off the screen."""

import os
import struct
import tempfile
import unittest

import tmuxlib
from tmuxlib import Session

# Screen cells (80 x 25) of the Matchups controls; the client area starts at row 4, column 3.
LIST_ITEM_ROW = 10  # first item row of both lists
LIST1_COL = 10
LIST2_COL = 50
WINNER_ROW = 16
BET_ROW = 22
RESULT_COL = 28  # first inner column of Winner and Bet
BET_BUTTON = (19, 40)

# A: HomeEdge 10 against B, HomeMargin 5; C v B: the visitor wins and rule 3 backs it.
TEAMS = [
    ("Auburn Tigers", 30, 10, 1, 0, 0, 0),
    ("Baylor Bears", 15, 20, 0, 0, 1, 0),
    ("Clemson Tigers", 20, 10, 0, 1, 0, 0),
]


def write_teams(directory, teams=TEAMS):
    with open(os.path.join(directory, "GTPSCF93.DAT"), "wb") as f:
        for name, *ratings in teams:
            f.write(struct.pack("<24s6h", name.ljust(24).encode("cp437"), *ratings))


def field(session, row):
    line = session.screen_rows()[row]
    return line[RESULT_COL:RESULT_COL + 24].rstrip()


class MatchupsTest(unittest.TestCase):
    def start(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        write_teams(tmp.name)
        s = Session(workdir=tmp.name)
        self.addCleanup(s.close)
        s.open_matchups()
        return s

    def wait_field(self, s, row, text, what):
        s.wait_until(lambda _: field(s, row) == text, "%s to show %r" % (what, text))

    def test_keyboard_picks_and_a_typed_spread(self):
        s = self.start()
        # Right after loading: no winner, and the bet timer soon shows no bet.
        self.wait_field(s, BET_ROW, "NO BET!".rjust(16), "Bet")
        self.assertEqual(field(s, WINNER_ROW), "")

        s.send_keys("Down")  # List1 has the focus: Auburn Tigers
        s.send_keys("Tab")
        s.send_text("b")  # List2: the next team starting with B
        self.wait_field(s, WINNER_ROW, "Auburn Tigers", "Winner")
        self.assertEqual(field(s, BET_ROW), "NO BET!".rjust(16))

        s.send_keys("Tab")
        s.send_text("3")  # homeFav: A covers 3 as a home favourite
        self.wait_field(s, BET_ROW, "Auburn Tigers", "Bet")
        s.send_keys("BSpace")
        s.send_text("7")  # A falls short of 7, B is a road dog
        self.wait_field(s, BET_ROW, "Baylor Bears", "Bet")
        self.assertEqual(field(s, WINNER_ROW), "Auburn Tigers")
        row = s.screen_rows()[WINNER_ROW]
        self.assertEqual(row[10:16].rstrip(), "7")  # the spread stands in homeFav
        self.assertFalse(s.exited())

    def test_mouse_picks_and_the_bet_button(self):
        s = self.start()
        s.click(LIST_ITEM_ROW + 2, LIST1_COL)  # Clemson Tigers at home
        s.click(LIST_ITEM_ROW + 1, LIST2_COL)  # Baylor Bears visiting
        self.wait_field(s, WINNER_ROW, "Baylor Bears", "Winner")
        self.wait_field(s, BET_ROW, "Baylor Bears", "Bet")
        # A visitor spread of 10: B no longer covers, C is a home dog.
        s.click(WINNER_ROW, 65)
        s.send_text("10")
        s.click(*BET_BUTTON)  # the next BetTimer tick would agree; the click itself must land
        self.wait_field(s, BET_ROW, "Clemson Tigers", "Bet")
        self.assertEqual(field(s, WINNER_ROW), "Baylor Bears")
        self.assertFalse(s.exited())

    def test_about_the_bet_and_quit(self):
        s = self.start()
        s.send_keys("M-m")
        s.send_text("i")
        s.send_text("a")
        s.wait_for("ABOUT THE BET")
        s.wait_for("illegal gambling.")
        s.send_keys("Enter")
        s.wait_gone("ABOUT THE BET")
        s.send_keys("M-m")
        s.send_text("q")
        self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(s.terminal_restored())


if __name__ == "__main__":
    tmuxlib.main()
