"""The command lines of gridtip and gridtip-ratings as a shell user meets them: every help within
80 columns, -h and --version, every refusal of the option parser in our own words, and the user's
own ratings file when no other is named.

Run as: python3 test_command_line.py path/to/gridtip (gridtip-ratings lies beside it).
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

GRIDTIP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
TOOL = os.path.join(os.path.dirname(GRIDTIP), "gridtip-ratings")
BUILD_DIR = os.environ.get("GRIDTIP_BUILD_DIR") or os.path.dirname(GRIDTIP)
SOURCE_DIR = os.environ.get("GRIDTIP_SOURCE_DIR", "")
BUNDLED = os.path.join(BUILD_DIR, "GTPSCF93.DAT")
SEASON = os.path.join(SOURCE_DIR, "data", "seasons", "season_2025.csv")

# What CLI11 says when it is left to speak for itself.
LIBRARY_WORDS = re.compile(
    r"is required|[Ss]ubcommand|[Ee]xcludes|[Nn]eeds:|following arguments? w|not expected|"
    r"At Most|At least|required but received|Could not convert|not an allowed value|REQUIRED|"
    r"\bTEXT\b|\bINT\b|\bFLOAT\b|Run with --help|\[Option|Positionals:|:PTS|:N\b")


def run(program, *args, env=None, cwd=None):
    return subprocess.run([program, *args], capture_output=True, timeout=60, env=env, cwd=cwd)


def commands():
    """The commands the tool's help lists, one a line under "Commands:"."""
    top = run(TOOL, "--help").stdout.decode()
    section = top.split("\nCommands:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in section.splitlines()]


class Help(unittest.TestCase):
    def test_every_help_fits_80_columns(self):
        helps = [[GRIDTIP, "--help"], [GRIDTIP, "-h"], [TOOL, "--help"], [TOOL, "-h"]]
        helps += [[TOOL, c, "--help"] for c in commands()]
        self.assertGreaterEqual(len(helps), 4 + 7)
        for argv in helps:
            with self.subTest(argv=argv[1:]):
                got = run(*argv)
                self.assertEqual((got.returncode, got.stderr), (0, b""))
                text = got.stdout.decode()
                self.assertTrue(text.startswith("Usage: "), text)
                for line in text.split("\n"):
                    self.assertLessEqual(len(line), 80, line)
                    self.assertEqual(line, line.rstrip(), "a line ending in blanks")
                self.assertIsNone(LIBRARY_WORDS.search(text), text)

    def test_the_tools_help_lists_each_command_on_one_line_and_no_details(self):
        top = run(TOOL, "--help").stdout.decode()
        names = commands()
        self.assertLessEqual({"export", "import", "check", "fit", "predict", "slate", "backtest"},
                             set(names))
        for name in names:
            own = run(TOOL, name, "--help").stdout.decode()
            self.assertTrue(own.startswith("Usage: gridtip-ratings " + name + " "), own)
            # What a command's own help explains is not repeated at the top.
            footer = own.rsplit("\n\n", 1)[1].strip()
            self.assertNotIn(footer[:60], top, name)
        self.assertNotIn("--allow-empty", top)

    def test_short_help_and_version(self):
        self.assertEqual(run(GRIDTIP, "-h").stdout, run(GRIDTIP, "--help").stdout)
        self.assertEqual(run(TOOL, "-h").stdout, run(TOOL, "--help").stdout)
        for program, name in ((GRIDTIP, b"gridtip "), (TOOL, b"gridtip-ratings ")):
            got = run(program, "--version")
            self.assertEqual(got.returncode, 0, got.stderr)
            self.assertRegex(got.stdout, rb"^" + name + rb"\d+\.\d+(\.\d+)?\n$")


class UsageErrors(unittest.TestCase):
    def test_every_refusal_is_in_our_words(self):
        cases = [  # (arguments, the problem as the message states it)
            ([], "no command: name one of export, import, check, fit, predict, slate, backtest"),
            (["--"], "no command: name one of "),
            (["frobnicate"], 'unknown command "frobnicate"'),
            (["--bogus"], 'unknown option "--bogus"'),
            (["export"], "export needs FILE.DAT"),
            (["import", "a.csv"], "import needs FILE.DAT"),
            (["predict"], "predict needs HOME and VISITOR"),
            (["tune", "s.csv"], "tune needs --train FIRST-LAST"),
            (["grade", "picks.csv"], "grade needs SEASON.csv"),
            (["export", "a", "b", "c"], 'one operand too many: "c"'),
            (["check", "-x"], 'unknown option "-x"'),
            (["check", "x.DAT", "--bogus=3"], 'unknown option "--bogus"'),
            (["predict", "Army", "Navy", "--home-fav", "3", "--vis-fav", "3"],
             "give the spread once: --spread, --home-fav or --vis-fav, not two of them"),
            (["predict", "Army", "Navy", "--spread"], "--spread needs a value (--spread S)"),
            (["predict", "Army", "Navy", "--spread", "1", "--spread", "2"],
             "--spread is given more than once"),
            (["predict", "GTPSCF93.DAT", "Army", "Navy"],
             'one operand too many: "Navy"; predict takes HOME VISITOR, and a ratings file '
             "other than yours as --ratings FILE"),
            (["predict", "Army", "Navy", "--vis-fav", "-3"],
             '--vis-fav: "-3" is negative; --vis-fav takes the points a favourite gives, 0 or '
             "more. For the home team's line as a sportsbook writes it, use --spread"),
            (["predict", "Army", "Navy", "--spread", "three"],
             '--spread: "three" is not a spread (points with an optional sign and decimal point, '
             "or PK)"),
            (["slate", "g.csv", "--csv=yes"], "--csv takes no value"),
            (["slate", "g.csv", "--week", "post0"], '--week: "post0" is not a week'),
            (["slate", "g.csv", "--from", "2025-11-31"],
             '--from: "2025-11-31" is not a date YYYY-MM-DD'),
            (["slate", "g.csv", "--from", "2025-11-02", "--to", "2025-11-01"],
             "--from 2025-11-02 is after --to 2025-11-01"),
            (["slate", "x.DAT", "g.csv"],
             'one operand too many: "g.csv"; slate takes GAMES.csv, and a ratings file other '
             "than yours as --ratings FILE"),
        ]
        with tempfile.TemporaryDirectory() as home:
            env = dict(os.environ, XDG_DATA_HOME=home)
            for args, problem in cases:
                with self.subTest(args=args):
                    got = run(TOOL, *args, env=env)
                    self.assertEqual((got.returncode, got.stdout), (2, b""), got.stderr)
                    lines = got.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 2, lines)
                    self.assertTrue(lines[0].startswith("gridtip-ratings: " + problem), lines[0])
                    self.assertTrue(lines[1].startswith("Try 'gridtip-ratings --help'"), lines[1])
                    self.assertIsNone(LIBRARY_WORDS.search(lines[0]), lines[0])
            # A refused command line looks for no ratings file, so makes none.
            self.assertEqual(os.listdir(home), [])

    def test_the_spread_is_read_as_a_sportsbook_writes_it(self):
        with tempfile.TemporaryDirectory() as home:
            env = dict(os.environ, XDG_DATA_HOME=home)
            for spread in ("-3", "--spread=-3", "-3.0"):
                args = ["--spread", spread] if not spread.startswith("--") else [spread]
                got = run(TOOL, "predict", "Army", "Navy", *args, env=env)
                self.assertEqual(got.returncode, 0, got.stderr)
                self.assertIn(b"Spread   -3.0: Army favoured by 3.0\n", got.stdout)


class UsersRatings(unittest.TestCase):
    def test_predict_slate_and_check_use_the_file_gridtip_opens(self):
        with tempfile.TemporaryDirectory() as home:
            env = dict(os.environ, XDG_DATA_HOME=home)
            mine = os.path.join(home, "gridtip", "GTPSCF93.DAT")
            # Named another file, nothing is made where the user's would be.
            got = run(TOOL, "predict", "Army", "Navy", "--ratings", BUNDLED, env=env)
            self.assertEqual(got.returncode, 0, got.stderr)
            self.assertEqual(os.listdir(home), [])
            # Named none, the user's is found as gridtip finds it: seeded from the bundled one.
            got = run(TOOL, "check", env=env)
            self.assertEqual(got.returncode, 0, got.stderr)
            self.assertEqual(got.stdout.split(b"\n")[0],
                             mine.encode() + b": 195 records, 7020 bytes")
            with open(mine, "rb") as f, open(BUNDLED, "rb") as g:
                self.assertEqual(f.read(), g.read())
            # What the user changes there is what predict and slate read.
            csv = run(TOOL, "export", mine, env=env).stdout.replace(b"\nArmy,23,34,",
                                                                    b"\nArmy,60,60,")
            got = subprocess.run([TOOL, "import", "-", mine], input=csv, capture_output=True,
                                 env=env, timeout=60)
            self.assertEqual(got.returncode, 0, got.stderr)
            got = run(TOOL, "predict", "Army", "Navy", env=env)
            self.assertIn(b"Home     Army                     offense 60, defense 60", got.stdout)
            games = os.path.join(home, "games.csv")
            with open(games, "wb") as f:
                f.write(b"home,away,spread\nArmy,Navy,-3\n")
            got = run(TOOL, "slate", games, "--csv", env=env)
            self.assertEqual(got.returncode, 0, got.stderr)
            self.assertIn(b"Navy at Army,Army,Navy,-3.0,62.0,Army,", got.stdout)


if __name__ == "__main__":
    for program in (GRIDTIP, TOOL):
        if not os.access(program, os.X_OK):
            sys.exit("not an executable: " + program)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
