"""The season commands of gridtip-ratings: fit, predict, slate and backtest, run as the binary.

Run as: python3 test_ratings_season.py path/to/gridtip (the tool lies beside it).
"""

import csv
import io
import os
import resource
import subprocess
import sys
import tempfile
import unittest

GRIDTIP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
BUILD_DIR = os.environ.get("GRIDTIP_BUILD_DIR") or os.path.dirname(GRIDTIP)
SOURCE_DIR = os.environ.get("GRIDTIP_SOURCE_DIR", "")
TOOL = os.path.join(os.path.dirname(GRIDTIP), "gridtip-ratings")
SEASON = os.path.join(SOURCE_DIR, "data", "seasons", "season_2025.csv")
TEAMS_CSV = os.path.join(SOURCE_DIR, "data", "teams.csv")
BUNDLED = os.path.join(BUILD_DIR, "GTPSCF93.DAT")
COMMANDS = ("export", "import", "check", "fit", "predict", "slate", "backtest", "tune", "grade",
            "season")


SANITIZED = os.environ.get("GRIDTIP_SANITIZED") == "1"
MAX_SEASON = 8 << 20  # the longest season or games file the tool reads


def run(*args, cwd=None, memory_mib=None):
    """Runs the tool; memory_mib limits its address space."""
    def limit():
        size = memory_mib << 20
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return subprocess.run([TOOL, *args], capture_output=True, timeout=120, cwd=cwd,
                          preexec_fn=limit if memory_mib else None)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SeasonCommands(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="gridtip-season-e2e-")
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def assert_fits_80_columns(self, text):
        for line in text.decode().split("\n"):
            self.assertLessEqual(len(line), 80, line)

    def first_weeks(self, lines):
        """The first lines of the bundled season, as a file of its own."""
        with open(SEASON, "rb") as f:
            head = b"".join(f.readlines()[:lines])
        return self.write("weeks.csv", head)

    def test_help_lists_every_command_and_each_has_its_own(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        for command in COMMANDS:
            self.assertIn(b"\n  " + command.encode() + b" ", result.stdout)
            sub = run(command, "--help")
            self.assertEqual(sub.returncode, 0, command)
            self.assertIn(b"Usage: gridtip-ratings " + command.encode(), sub.stdout)
        for option in (b"--through DATE", b"--before DATE", b"--ridge L", b"--carry R",
                       b"--cap C", b"-o FILE.DAT", b"--order FILE.DAT", b"--home-fav PTS",
                       b"--vis-fav PTS", b"--week N", b"--csv", b"--from-week N",
                       b"--bets FILE.csv", b"--svg FILE.svg", b"--train FIRST-LAST"):
            self.assertIn(option, result.stdout)

    def test_usage_errors_exit_2(self):
        for args in (["fit", SEASON, "-o", "o", "--ridge", "x"],
                     ["fit", SEASON, "-o", "o", "--through", "2025-13-01"],
                     ["fit", SEASON, "-o", "o", "--through", "2025-09-01", "--before", "2025-09-02"],
                     ["tune", SEASON], ["tune", SEASON, "--train", "2020-2016"], ["grade", SEASON],
                     ["predict", BUNDLED, "Army"],
                     ["predict", BUNDLED, "Army", "Navy", "--home-fav", "3", "--vis-fav", "3"],
                     ["predict", BUNDLED, "Army", "Navy", "--home-fav", "abc"],
                     ["slate", BUNDLED, SEASON, "--week", "zero"], ["backtest"],
                     ["backtest", SEASON, "--from-week"], ["backtest", SEASON, "--bogus"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"gridtip-ratings --help", result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_fit_gives_back_the_bundled_ratings(self):
        out = self.path("OUT.DAT")
        result = run("fit", SEASON, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Fitted on 1625 games of 265 teams", result.stdout)
        self.assertIn(b"Ridge 0.5, chosen by 5-fold cross-validation", result.stdout)
        self.assertIn(b"Mean points 25.27, home edge 2.69", result.stdout)
        self.assert_fits_80_columns(result.stdout)
        self.assertEqual(read(out), read(BUNDLED))
        self.assertEqual(os.listdir(self.dir), ["OUT.DAT"])

    def test_fit_options(self):
        out = self.path("OUT.DAT")
        result = run("fit", SEASON, "-o", out, "--before", "2025-09-05", "--ridge", "2")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Fitted on 129 games", result.stdout)
        self.assertIn(b"2025-08-23 to 2025-09-02", result.stdout)
        self.assertIn(b"Ridge 2, as given", result.stdout)
        # --through takes the games of its own date; --before stops short of them.
        through = run("fit", SEASON, "-o", out, "--through", "2025-09-02", "--ridge", "2")
        self.assertEqual(through.stdout, result.stdout)
        before = run("fit", SEASON, "-o", out, "--before", "2025-09-02", "--ridge", "2")
        self.assertIn(b"Fitted on 128 games", before.stdout)
        # --order keeps a user's records where they are: two teams swapped, one of their own.
        with open(TEAMS_CSV, "rb") as f:
            rows = f.read().split(b"\n")
        rows[1], rows[2] = rows[2], rows[1]
        rows[3] = b"My Own Team,1,2,3,4,5,6"
        self.write("mine.csv", b"\n".join(rows))
        self.assertEqual(run("import", self.path("mine.csv"), self.path("MINE.DAT")).returncode, 0)
        result = run("fit", SEASON, "-o", out, "--order", self.path("MINE.DAT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"1 kept as they were (not in the season): 3", result.stdout)
        exported = run("export", out).stdout.split(b"\n")
        self.assertEqual(exported[3], b"My Own Team,1,2,3,4,5,6")
        # The others refitted where they stand, centred on the 194 teams written now: within 1.
        for got, want in zip(exported[1:-1], rows[1:-1]):
            got, want = got.split(b","), want.split(b",")
            self.assertEqual(got[0], want[0])
            self.assertLessEqual(abs(int(got[1]) - int(want[1])), 1, got)
            self.assertLessEqual(abs(int(got[2]) - int(want[2])), 1, got)
        self.assertEqual(exported[1].split(b",")[0], b"Air Force")

    def test_fit_refuses_a_bad_season_and_leaves_the_target(self):
        with open(SEASON, "rb") as f:
            lines = f.read().split(b"\n")
        lines[2] = lines[2].replace(b",21,24,", b",21,x,")
        bad = self.write("bad.csv", b"\n".join(lines))
        target = self.write("T.DAT", b"old")
        result = run("fit", bad, "-o", target)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"bad.csv: line 3, field 10 (away_points): \"x\" is not a whole number",
                      result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(read(target), b"old")
        self.assertEqual(sorted(os.listdir(self.dir)), ["T.DAT", "bad.csv"])
        result = run("fit", self.path("none.csv"), "-o", target)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"No such file or directory", result.stderr)

    def test_predict_shows_the_screen_and_the_reasons(self):
        result = run("predict", BUNDLED, "alabama", "AUBURN", "--home-fav", "7.5")
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout
        self.assertIn(b"  Winner  Alabama\n  Bet     Alabama\n", out)
        self.assertIn(b"Home edge      home offense 37 - visitor defense 37 = 0.0", out)
        self.assertIn(b"Rule 1 (home favourite covers) gives the bet", out)
        self.assertIn(b"  Alabama favoured by s\n    0.0 < s < 8.0       Alabama\n"
                      b"    s >= 8.0            no bet\n", out)
        self.assert_fits_80_columns(out)
        # No spread, visitor favoured, no rule.
        result = run("predict", BUNDLED, "Auburn", "Alabama", "--vis-fav", "3")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Bet     NO BET!", result.stdout)
        self.assertIn(b"No rule holds:", result.stdout)
        # Unknown and ambiguous names list candidates and exit 1.
        result = run("predict", BUNDLED, "Alabamaa", "Miami")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"no team Alabamaa (home); the nearest are:\n  Alabama\n", result.stderr)
        self.assertIn(b"more than one team begins with Miami (visitor); which one?\n"
                      b"  Miami (FL)\n  Miami (OH)\n", result.stderr)

    def test_slate_of_a_week_and_of_a_games_file(self):
        result = run("slate", BUNDLED, SEASON, "--week", "14")
        # Week 14 has games against teams the file does not hold: each reported, the rest picked.
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"season_2025.csv, regular-season week 14:", result.stdout)
        self.assertIn(b"is not a team of the ratings file", result.stderr)
        self.assertRegex(result.stderr, rb"season_2025\.csv: line \d+, field \d \((home|away)\)")
        self.assert_fits_80_columns(result.stdout)
        games = self.write("games.csv", b"kickoff,home,away,spread\n"
                                        b"noon,Alabama,Auburn,-7.5\nlate,Auburn,Alabama,3\n")
        result = run("slate", BUNDLED, games, "--csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode())))
        # Sorted by the size of the edge: Auburn at home is 8 worse than Alabama, favoured by 3.
        self.assertEqual([(r["game"], r["edge"]) for r in rows],
                         [("Alabama at Auburn", "-5.0"), ("Auburn at Alabama", "0.5")])
        self.assertEqual((rows[1]["bet"], rows[1]["rule"], rows[1]["line"]), ("Alabama", "1", "2"))
        # What predict says of the same game.
        predict = run("predict", BUNDLED, "Auburn", "Alabama", "--vis-fav", "3")
        self.assertIn(b"Bet     NO BET!", predict.stdout)
        self.assertEqual(rows[0]["bet"], "NO BET")

    def test_backtest_of_the_first_weeks(self):
        weeks = self.first_weeks(1 + 676)  # the header and weeks 1 to 6
        result = run("backtest", weeks, "--from-week", "5")
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout
        self.assert_fits_80_columns(out)
        self.assertIn(b"week 4  09-18  not graded (before week 5)", out)
        self.assertIn(b"walk-forward     in-sample", out)
        self.assertIn(b"looks ahead", out)
        result = run("backtest", weeks, "--from-week", "5", "--csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode())))
        self.assertEqual([(r["season"], r["week"]) for r in rows],
                         [("2025", "week 5"), ("2025", "week 6"), ("2025", "season"),
                          ("2025", "in-sample (looks ahead)"), ("all", "season"),
                          ("all", "in-sample (looks ahead)")])
        self.assertEqual(int(rows[2]["bets"]), int(rows[0]["bets"]) + int(rows[1]["bets"]))
        self.assertEqual(rows[2]["games"], rows[3]["games"])
        bad = self.write("bad.csv", read(weeks).replace(b",regular,", b",regular_x,", 1))
        result = run("backtest", bad)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"bad.csv: line 2, field 3 (season_type): \"regular_x\"", result.stderr)


    def test_season_files_are_read_within_bounds(self):
        header = b"date,week\n"
        cases = [  # (file, what the message says)
            (header + b"\n" * (MAX_SEASON - len(header)),
             b"too many faults: the rest of the file is not read"),
            (header + b"," * (MAX_SEASON - len(header) - 1) + b"\n",
             b"line 2, field 3: the header has 2 fields, this row %d" % (MAX_SEASON - len(header))),
            (b"," * (MAX_SEASON - 1) + b"\n", b"the header has more than 256 fields"),
        ]
        ratings = os.path.join(BUILD_DIR, "GTPSCF93.DAT")
        for data, message in cases:
            path = self.write("season.csv", data)
            for args in (["backtest", path], ["fit", path, "-o", self.path("out.DAT")],
                         ["slate", ratings, path]):
                with self.subTest(args=args[0], message=message):
                    # Each line, field or fault kept costs tens of bytes: bounded, the worst file
                    # of the longest length fits in a small address space.
                    result = run(*args, memory_mib=None if SANITIZED else 256)
                    self.assertEqual(result.returncode, 1, result.stderr[-300:])
                    self.assertIn(message, result.stderr)
                    self.assertFalse(os.path.exists(self.path("out.DAT")))
        self.write("season.csv", b"date,week\n" + b"x" * MAX_SEASON)
        result = run("backtest", self.path("season.csv"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"a season or games file is at most 8388608 bytes", result.stderr)
    def test_numeric_options_are_finite_numbers_in_range(self):
        out = self.path("OUT.DAT")
        not_a_number = b" is not a number (decimal digits, an optional sign and decimal point)"
        for args, message in (
                (["fit", SEASON, "-o", out, "--ridge", "nan"], b'--ridge: "nan"' + not_a_number),
                (["fit", SEASON, "-o", out, "--ridge", "inf"], b'--ridge: "inf"' + not_a_number),
                (["fit", SEASON, "-o", out, "--ridge", "1e999"], b'--ridge: "1e999"' + not_a_number),
                (["fit", SEASON, "-o", out, "--ridge", "0x10"], b'--ridge: "0x10"' + not_a_number),
                (["fit", SEASON, "-o", out, "--ridge", "-1"],
                 b'--ridge: "-1" is out of range; it is from 0.000001 to 1000000'),
                (["slate", BUNDLED, SEASON, "--week", "0x10"],
                 b'--week: "0x10" is not a whole number (decimal digits and an optional sign)'),
                (["backtest", SEASON, "--from-week", "100"],
                 b'--from-week: "100" is out of range; it is from 1 to 99'),
                (["predict", BUNDLED, "Army", "Navy", "--vis-fav", "150"],
                 b'--vis-fav: "150" is out of range; a spread is below 100 points')):
            with self.subTest(args=args[3:]):
                result = run(*args)
                self.assertEqual((result.returncode, result.stdout), (2, b""), result.stderr)
                self.assertIn(b"gridtip-ratings: " + message + b"\nTry 'gridtip-ratings --help'",
                              result.stderr)
                self.assertFalse(os.path.exists(out))
        result = run("slate", BUNDLED, SEASON, "--week", "010", "--csv")
        self.assertEqual(result.stdout, run("slate", BUNDLED, SEASON, "--week", "10",
                                            "--csv").stdout)

    def test_season_commands_read_the_standard_input(self):
        weeks = read(self.first_weeks(1 + 676))
        for args in (["fit", "-", "-o", self.path("OUT.DAT")], ["backtest", "-", "--from-week", "5"],
                     ["slate", BUNDLED, "-", "--week", "6", "--csv"]):
            with self.subTest(args=args[0]):
                piped = subprocess.run([TOOL, *args], input=weeks, capture_output=True,
                                       timeout=120)
                named = run(*[self.path("weeks.csv") if a == "-" else a for a in args])
                self.assertEqual(piped.returncode, named.returncode, piped.stderr)
                self.assertEqual(piped.stdout.replace(b"(standard input)", b"weeks.csv")
                                 .replace(self.path("weeks.csv").encode(), b"weeks.csv"),
                                 named.stdout.replace(self.path("weeks.csv").encode(),
                                                      b"weeks.csv"))

    def test_file_names_are_escaped_in_every_message(self):
        esc, shown = "\x1b]0;owned\x07", b"\\x1B]0;owned\\x07"
        season = self.write(esc + ".csv", read(self.first_weeks(1 + 200)))
        games = self.write(esc + "games.csv", b"home,away,spread\nAlabama,Nowhere U,-3\n")
        where = self.dir.encode() + b"/" + shown
        for args, message in (
                (["fit", season, "-o", self.path(esc + ".DAT")], b"records to " + where + b".DAT\n"),
                (["fit", season, "-o", self.path("o.DAT"), "--before", "2025-08-01"],
                 b"gridtip-ratings: " + where + b".csv: no game before 2025-08-01"),
                (["slate", BUNDLED, games], where + b"games.csv: line 2, field 2 (away)"),
                (["slate", BUNDLED, games], b"1 fault in " + where + b"games.csv; the other")):
            with self.subTest(args=args[0], message=message):
                result = run(*args)
                both = result.stdout + result.stderr
                self.assertIn(message, both)
                self.assertNotIn(b"\x1b", both)
                self.assertNotIn(b"\x07", both)


if __name__ == "__main__":
    if not os.access(TOOL, os.X_OK):
        sys.exit("gridtip-ratings not found beside " + GRIDTIP)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
