"""A terminal far smaller than the screen: the notice that asks for a larger one is shown whole,
broken into lines at its blanks, and the screen comes back when the terminal is large enough."""

import unittest

import tmuxlib
from tmuxlib import Session


def words(text):
    return " ".join(text.split())


class TinyTerminalTest(unittest.TestCase):
    def test_the_notice_is_wrapped_to_fit_a_tiny_terminal(self):
        with Session(cols=20, rows=5) as s:
            notice = "Gridtip needs at least 80 x 25; this one is 20 x 5."
            s.wait_until(lambda t: notice in words(t), repr(notice))
            s.resize(80, 25)
            s.wait_for("Instructions")
            self.assertFalse(s.exited())


if __name__ == "__main__":
    tmuxlib.main()
