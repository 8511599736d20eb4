"""The Teams screen in a real terminal: started with --teams, browsed with the access keys and
the mouse, a record overwritten and a new one appended, and the ratings file and the printer file
read back byte by byte."""

import os
import tempfile
import unittest

import tmuxlib
from tmuxlib import Session

# Screen cells (80 x 25) of the text rows of the seven fields; the maximised window's client
# area starts at row 1, column 1.
TEAM_ROW, TEAM_COL = 3, 11
RATING_ROWS = [6, 9, 12, 15, 18, 21]  # Offense, Defense, HF, HD, RD, RF
RATING_COL = 35
FIELD_WIDTH = 10

TEAMS = [
    ("Auburn Tigers", 30, 10, 1, 0, 0, 0),
    ("Baylor Bears", 15, -20, 0, 0, 1, 0),
    ("Clemson Tigers", 20, 10, 0, 1, 0, 1),
]


record = tmuxlib.team_record


def printed(count):
    return ("MaxRecord is: %d \r\nLength of team stat record is: 36 \r\n" % count).encode()


def type_text(session, text):
    """Typed characters; a text that starts with "-" goes as bytes, since tmux would take it for
    an option of send-keys."""
    if text.startswith("-"):
        session.send_bytes(text.encode())
    else:
        session.send_text(text)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class TeamsTest(unittest.TestCase):
    def start(self, teams=TEAMS):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.data = os.path.join(tmp.name, "GTPSCF93.DAT")
        self.printer = os.path.join(tmp.name, "printer.out")
        self.original = b"".join(record(*t) for t in teams)
        with open(self.data, "wb") as f:
            f.write(self.original)
        open(self.printer, "wb").close()  # the printer: a file the lines are appended to
        s = Session(["--teams", "--printer", self.printer], workdir=tmp.name)
        self.addCleanup(s.close)
        s.wait_for("Offensive Strength")
        return s

    def shown(self, s):
        rows = s.screen_rows()
        name = rows[TEAM_ROW][TEAM_COL:TEAM_COL + 24].rstrip()
        ratings = [rows[r][RATING_COL:RATING_COL + FIELD_WIDTH].strip() for r in RATING_ROWS]
        return [name] + ratings

    def wait_shown(self, s, expected, what):
        expected = [expected[0]] + [str(v) for v in expected[1:]]
        s.wait_until(lambda _: self.shown(s) == expected, "%s: %r" % (what, expected))

    def test_browse_edit_append_and_exit(self):
        s = self.start()
        self.assertEqual(read(self.printer), printed(3))
        empty = [""] * 7
        self.assertEqual(self.shown(s), empty)

        s.send_keys("M-t")  # Next right after loading: a beep, nothing else
        s.send_keys("M-b")  # Back: the last record
        self.wait_shown(s, TEAMS[2], "Back from the new record")
        s.send_keys("M-f")
        self.wait_shown(s, TEAMS[0], "First")
        s.send_keys("M-t")
        self.wait_shown(s, TEAMS[1], "Next")
        s.send_keys("M-l")
        self.wait_shown(s, TEAMS[2], "Last")
        s.send_keys("M-d")  # Delete does nothing
        s.send_keys("M-b")
        self.wait_shown(s, TEAMS[1], "Back")
        s.click_text("First")  # the mouse presses buttons too
        self.wait_shown(s, TEAMS[0], "First by mouse")

        # Overwrite record 1's defensive rating: click into the field, replace its text, save.
        s.click(RATING_ROWS[1], RATING_COL + 5)
        s.send_keys("End", "BSpace", "BSpace", "BSpace")
        s.send_text("7")
        s.send_keys("M-s")
        self.wait_shown(s, empty, "the fields cleared by Save")
        changed = record("Auburn Tigers", 30, 7, 1, 0, 0, 0)
        self.assertEqual(read(self.data), changed + self.original[36:])

        # The screen is on the new record: type one and append it; Tab walks the fields.
        s.send_text("Dakota State")
        for value in ["24", "-3", "1", "0", "0", "1"]:
            s.send_keys("Tab")
            type_text(s, value)
        self.wait_shown(s, ["Dakota State", 24, -3, 1, 0, 0, 1], "the typed record")
        s.send_keys("Tab")  # to Save
        s.send_keys("Enter")
        self.wait_shown(s, empty, "the fields cleared after appending")
        added = record("Dakota State", 24, -3, 1, 0, 0, 1)
        self.assertEqual(read(self.data), changed + self.original[36:] + added)

        s.send_keys("M-b")  # the record just appended is now the last one
        self.wait_shown(s, ["Dakota State", 24, -3, 1, 0, 0, 1], "Back to the appended record")
        s.send_keys("M-f")
        self.wait_shown(s, ["Auburn Tigers", 30, 7, 1, 0, 0, 0], "the overwritten record")

        s.send_keys("M-x")
        self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(s.terminal_restored())
        self.assertEqual(read(self.data), changed + self.original[36:] + added)
        self.assertEqual(read(self.printer), printed(3))

    def test_a_refused_rating_writes_nothing(self):
        s = self.start()
        s.send_text("Echo Tech")
        s.send_keys("Tab")
        s.send_text("40000")
        s.send_keys("M-s")
        s.wait_for("Offensive Strength: this value cannot be stored.")
        self.assertEqual(read(self.data), self.original)
        s.send_keys("Enter")  # closes the box; the focus is back in the refused field
        s.wait_gone("this value cannot be stored")
        s.send_keys("BSpace")
        s.send_keys("M-s")
        self.wait_shown(s, [""] * 7, "the fields cleared by Save")
        self.assertEqual(read(self.data), self.original + record("Echo Tech", 4000, 0, 0, 0, 0, 0))
        s.send_keys("M-x")
        self.assertEqual(s.wait_exit(), 0)

    def test_a_printer_that_cannot_be_opened_ends_in_the_error_report(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        with open(os.path.join(tmp.name, "GTPSCF93.DAT"), "wb") as f:
            f.write(record(*TEAMS[0]))
        missing = os.path.join(tmp.name, "no-such-dir", "lp0")
        s = Session(["--teams", "--printer", missing], workdir=tmp.name)
        self.addCleanup(s.close)
        s.wait_for("Device unavailable in module TEAMS at address Form_Load")
        s.wait_for("Press any key to return to system")
        s.send_keys("Space")
        self.assertEqual(s.wait_exit(), 1)
        self.assertTrue(s.terminal_restored())
        self.assertEqual(read(os.path.join(tmp.name, "GTPSCF93.DAT")), record(*TEAMS[0]))


if __name__ == "__main__":
    tmuxlib.main()
