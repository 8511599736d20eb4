"""Where gridtip starts without --here, as ./run and the installed command start it: the user's
data directory, seeded from the ratings file the build put beside the binary, never replaced; a
ratings file that is a link to nothing, refused rather than created where it points; and
messages that show the environment's paths with their control characters spelled out.

Run as: python3 test_data_dir.py path/to/gridtip
"""

import os
import struct
import subprocess
import tempfile
import unittest

import ptylib
import tmuxlib
from tmuxlib import Session


def bundled():
    with open(os.path.join(os.path.dirname(tmuxlib.binary()), "GTPSCF93.DAT"), "rb") as f:
        return f.read()


def name_of(data, record):
    return data[36 * record:36 * record + 24].decode("cp437").rstrip()


class DataDirectory(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="gridtip-datadir-e2e-")
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.home = os.path.join(self.tmp, "home")
        self.cwd = os.path.join(self.tmp, "cwd")
        os.makedirs(self.home)
        os.makedirs(self.cwd)

    def session(self, env, args=()):
        # Each start in a directory of its own: the harness keeps its status files there.
        self.cwd = tempfile.mkdtemp(dir=self.tmp)
        s = Session(args, workdir=self.cwd, here=False, env=dict({"HOME": self.home}, **env))
        self.addCleanup(s.close)
        return s

    def test_first_start_seeds_and_later_starts_keep_the_users_file(self):
        data = bundled()
        xdg = os.path.join(self.tmp, "xdg")
        ratings = os.path.join(xdg, "gridtip", "GTPSCF93.DAT")
        s = self.session({"XDG_DATA_HOME": xdg})
        s.open_matchups()
        s.wait_for(name_of(data, 0))
        s.send_keys("C-c")
        self.assertEqual(s.wait_exit(), 0)
        s.close()
        with open(ratings, "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "GTPSCF93.DAT")))

        # The user's own first team: the next start shows it, the bundled one is not copied back.
        mine = struct.pack("<24s6h", b"My Own Team".ljust(24), 40, 40, 1, 1, 1, 1)
        with open(ratings, "r+b") as f:
            f.write(mine)
        s = self.session({"XDG_DATA_HOME": xdg})
        s.open_matchups()
        s.wait_for("My Own Team")
        s.send_keys("C-c")
        self.assertEqual(s.wait_exit(), 0)
        with open(ratings, "rb") as f:
            self.assertEqual(f.read(), mine + data[36:])

    def test_a_relative_xdg_data_home_is_ignored_and_a_relative_printer_stays_where_started(self):
        s = self.session({"XDG_DATA_HOME": "relative/data"}, ["--teams", "--printer", "lp.txt"])
        s.wait_for("Offensive Strength")
        s.send_keys("C-c")
        self.assertEqual(s.wait_exit(), 0)
        ratings = os.path.join(self.home, ".local", "share", "gridtip", "GTPSCF93.DAT")
        with open(ratings, "rb") as f:
            self.assertEqual(f.read(), bundled())
        for made in ("relative", "GTPSCF93.DAT"):
            self.assertFalse(os.path.exists(os.path.join(self.cwd, made)), made)
        with open(os.path.join(self.cwd, "lp.txt")) as f:
            self.assertIn("MaxRecord is:", f.read())
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(ratings), "lp.txt")))

    def test_without_a_home_it_says_so_and_points_to_here(self):
        env = {k: v for k, v in os.environ.items() if k not in ("HOME", "XDG_DATA_HOME")}
        # On a terminal, so that it is the missing HOME that stops it.
        with ptylib.PtyRun([tmuxlib.binary()], env=env, cwd=self.cwd, stderr_pipe=True) as run:
            self.assertEqual(run.wait_exit(10.0), 1)
            stderr = run.stderr.decode()
        self.assertIn("HOME", stderr)
        self.assertIn("--here", stderr)
        self.assertEqual(os.listdir(self.cwd), [])
        self.assertEqual(os.listdir(self.cwd), [])


    def start_refused(self, env, cwd, args=()):
        """Runs the program on a terminal where it is to refuse to start: its status, standard
        error and the bytes its terminal received."""
        with ptylib.PtyRun([tmuxlib.binary()] + list(args), env=env, cwd=cwd,
                           stderr_pipe=True) as run:
            status = run.wait_exit(10.0)
            return status, run.stderr, run.output()

    def test_a_ratings_file_that_links_to_nothing_is_refused_and_nothing_is_made(self):
        elsewhere = os.path.join(self.tmp, "elsewhere", "GTPSCF93.DAT")
        os.makedirs(os.path.dirname(elsewhere))
        xdg = os.path.join(self.tmp, "xdg")
        data_dir = os.path.join(xdg, "gridtip")
        os.makedirs(data_dir)
        here = os.path.join(self.tmp, "here")
        os.makedirs(here)
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=xdg, TERM=tmuxlib.default_term())
        for name, directory, args in (("data directory", data_dir, ()),
                                      ("--here", here, ("--here",))):
            with self.subTest(name):
                link = os.path.join(directory, "GTPSCF93.DAT")
                os.symlink(elsewhere, link)
                status, stderr, out = self.start_refused(env, here, args)
                self.assertEqual(status, 1, stderr)
                message = stderr.decode()
                self.assertIn("GTPSCF93.DAT in %s is a symbolic link to \"%s\", which does not "
                              "exist" % (directory, elsewhere), message)
                self.assertEqual(message.count("\n"), 1, message)
                self.assertNotIn(b"\x1b[?1049h", out, "the screen was never taken over")
                self.assertFalse(os.path.exists(elsewhere), "a file was made where it points")
                self.assertTrue(os.path.islink(link))
                os.unlink(link)

    def test_the_environments_paths_are_shown_escaped(self):
        not_a_dir = os.path.join(self.tmp, "file\x1b[31m")
        with open(not_a_dir, "w") as f:
            f.write("not a directory")
        base = {k: v for k, v in os.environ.items() if k not in ("HOME", "XDG_DATA_HOME")}
        base["TERM"] = tmuxlib.default_term()
        for name, env, shown in (
                ("XDG_DATA_HOME", dict(base, HOME=self.home, XDG_DATA_HOME=not_a_dir),
                 "file\\x1B[31m is not a directory"),
                ("HOME", dict(base, HOME=not_a_dir), "file\\x1B[31m is not a directory"),
                ("relative HOME", dict(base, HOME="home\x1b]0;PWNED\x07"),
                 "HOME is not an absolute path (home\\x1B]0;PWNED\\x07)")):
            with self.subTest(name):
                status, stderr, _ = self.start_refused(env, self.cwd)
                self.assertEqual(status, 1, stderr)
                self.assertIn(shown.encode(), stderr)
                for control in (b"\x1b", b"\x07"):
                    self.assertNotIn(control, stderr)


if __name__ == "__main__":
    tmuxlib.main()
