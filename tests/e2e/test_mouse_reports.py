"""Mouse reports sent one at a time, as a terminal sends them when a button goes down and comes up
apart: whatever the report (a release, another button, the wheel), the program stays awake, so a
resize that follows is acted on at once, with no key to wake it."""

import tempfile
import time
import unittest

import tmuxlib
from tmuxlib import Session
from test_matchups import LIST1_COL, LIST_ITEM_ROW, WINNER_ROW, field, write_teams

NOTICE = "Gridtip needs at least 80 x 25; this one is 60 x 20."


class ReportsSentApartTest(unittest.TestCase):
    def start(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        write_teams(tmp.name)
        s = Session(workdir=tmp.name)
        self.addCleanup(s.close)
        s.open_matchups()
        return s

    def test_a_resize_after_a_click_sent_as_press_then_release(self):
        s = self.start()
        # One X10 click at column 10, row 6: the press, then the release, each on its own.
        s.send_bytes(bytes.fromhex("1b5b4d202b27"))
        s.send_bytes(bytes.fromhex("1b5b4d232b27"))
        time.sleep(1.0)
        s.resize(60, 20)
        s.wait_for(NOTICE, timeout=2.0)

    def test_every_kind_of_report_alone_leaves_the_program_awake(self):
        s = self.start()
        enc = tmuxlib.mouse_encoding(s.term)
        at = (6, 10)
        cases = [
            # what, the reports, each sent on its own
            ("left press, then release", [(0, False), (0, True)]),
            ("right press, then release", [(2, False), (2, True)]),
            ("middle press, then release", [(1, False), (1, True)]),
            ("a release with no press before it", [(0, True)]),
            ("wheel down", [(65, False)]),
            ("a right press with its release never sent", [(2, False)]),
        ]
        for what, reports in cases:
            with self.subTest(what):
                for button, release in reports:
                    s.send_bytes(tmuxlib.mouse_bytes(enc, button, *at, release=release))
                    time.sleep(0.2)
                s.resize(60, 20)
                s.wait_for(NOTICE, timeout=2.0)
                s.resize(80, 25)
                s.wait_for("Home Team", timeout=2.0)
        self.assertFalse(s.exited())

    def test_a_click_whose_release_comes_later_still_selects(self):
        s = self.start()
        enc = tmuxlib.mouse_encoding(s.term)
        row, col = LIST_ITEM_ROW + 1, LIST1_COL  # Baylor Bears in the home list
        s.send_bytes(tmuxlib.mouse_bytes(enc, 0, row, col))
        time.sleep(0.3)
        s.send_bytes(tmuxlib.mouse_bytes(enc, 0, row, col, release=True))
        s.wait_until(lambda _: field(s, WINNER_ROW) == "Baylor Bears", "the winner")
        self.assertFalse(s.exited())


if __name__ == "__main__":
    tmuxlib.main()
