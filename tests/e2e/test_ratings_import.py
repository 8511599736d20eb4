"""gridtip-ratings season: the data service's games and lines exports as a season file, run as
the binary.

Run as: python3 test_ratings_import.py path/to/gridtip (the tool lies beside it).
"""

import os
import shutil
import subprocess
import sys
import unittest

from toollib import SEASON, SOURCE_DIR, TOOL, ToolTest, read, run

FIXTURES = os.path.join(SOURCE_DIR, "tests", "fixtures", "cfbd")
GAMES = os.path.join(FIXTURES, "games_2025.csv")
LINES = os.path.join(FIXTURES, "lines_2025.csv")
MAN_PAGE = os.path.join(SOURCE_DIR, "man", "gridtip-ratings.1")
MAX_CSV = 8 << 20  # the longest export the tool reads
REPORT = (b"Kept 1625 games (1597 with a line); skipped 2206 outside Division I; left out as "
          b"errors of the export: 35 opening spreads, 10 opening totals\n")

GAMES_HEADER = (b"game_id,season,week,season_type,start_date,neutral_site,conference_game,"
                b"home_team,home_conference,home_points,away_team,away_conference,away_points\n")
LINES_HEADER = b"game_id,season,week,home_team,away_team,provider,spread\n"


class SeasonFromExports(ToolTest):
    def test_the_2025_exports_give_the_bundled_season(self):
        out = self.path("season.csv")
        result = run("season", GAMES, LINES, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(out), read(SEASON))
        self.assertEqual(result.stdout, REPORT)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(os.listdir(self.dir), ["season.csv"])
        # Replaced whole, as every file the tool writes.
        self.write("season.csv", b"old")
        self.assertEqual(run("season", GAMES, LINES, "-o", out, "-q").stdout, b"")
        self.assertEqual(read(out), read(SEASON))

    def test_standard_output_and_the_report_on_standard_error(self):
        for args in ([], ["-o", "-"]):
            with self.subTest(args=args):
                result = run("season", GAMES, LINES, *args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, read(SEASON))
                self.assertEqual(result.stderr, REPORT)
        result = run("season", "-q", GAMES, LINES)
        self.assertEqual(result.stdout, read(SEASON))
        self.assertEqual(result.stderr, b"")

    def test_upcoming_keeps_the_games_still_to_play(self):
        games = self.write("games.csv", GAMES_HEADER +
                           b"1,2026,1,regular,2026-08-29T16:00:00.000Z,False,True,Alabama,SEC,"
                           b",Auburn,SEC,\n"
                           b"2,2026,1,regular,2026-08-29T19:00:00.000Z,True,False,Army,"
                           b"FBS Independents,24.0,Villanova,CAA,10.0\n")
        lines = self.write("lines.csv", LINES_HEADER + b"1,2026,1,Alabama,Auburn,A,-7.5\n"
                                                       b"1,2026,1,Alabama,Auburn,B,-6.5\n")
        header = read(SEASON).split(b"\n")[0] + b"\n"
        result = run("season", games, lines, "--upcoming")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, header +
                         b"2026-08-29,1,regular,0,Alabama,fbs,Auburn,fbs,,,-7,,,,,\n"
                         b"2026-08-29,1,regular,1,Army,fbs,Villanova,fcs,24,10,,,,,,\n")
        self.assertIn(b"1 to play", result.stderr)
        result = run("season", games, lines)
        self.assertEqual(result.stdout, header +
                         b"2026-08-29,1,regular,1,Army,fbs,Villanova,fcs,24,10,,,,,,\n")

    def test_bad_input_is_named_by_file_line_and_field_and_nothing_is_written(self):
        games = read(GAMES).split(b"\n")
        lines = read(LINES).split(b"\n")
        bad_score = list(games)
        bad_score[1] = bad_score[1].replace(b",21.0,Iowa State", b",21.5,Iowa State")
        other_season = list(lines)
        other_season[5] = other_season[5].replace(b",2025,", b",2024,", 1)
        long_name = list(games)
        long_name[1] = long_name[1].replace(b"Kansas State", b"Kansas State University Wildcats")
        no_column = list(games)
        no_column[0] = no_column[0].replace(b"home_points", b"home_score")
        cases = (
            (bad_score, lines, b"games.csv: line 2, field 10 (home_points): \"21.5\" is not a score"),
            (games, other_season, b"lines.csv: line 6, field 2 (season): \"2024\" is not the "
                                  b"season of the games file (2025)"),
            (long_name, lines, b"games.csv: line 2, field 8 (home_team): \"Kansas State "
                               b"University Wildcats\" has 32 characters; at most 24"),
            (no_column, lines, b"games.csv: line 1: the header has no column \"home_points\""),
        )
        for g, l, message in cases:
            with self.subTest(message=message):
                gpath = self.write("games.csv", b"\n".join(g))
                lpath = self.write("lines.csv", b"\n".join(l))
                target = self.write("season.csv", b"old")
                result = run("season", gpath, lpath, "-o", target)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertTrue(result.stderr.endswith(b"season.csv was not written\n"),
                                result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(read(target), b"old")
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 ["games.csv", "lines.csv", "season.csv"])

    def test_standard_input_and_an_output_that_is_an_input(self):
        result = run("season", "-", LINES, "-q", stdin=read(GAMES))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, read(SEASON))
        result = run("season", GAMES, "-", "-o", self.path("s.csv"), stdin=read(LINES))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(self.path("s.csv")), read(SEASON))
        # Faults in what came from the standard input are named as such.
        result = run("season", GAMES, "-", stdin=LINES_HEADER + b"1,2025,1,A,B,X,-3x\n")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"(standard input): line 2, field 7 (spread): \"-3x\" is not a spread",
                      result.stderr)
        result = run("season", "-", "-", stdin=read(GAMES))
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"\"-\" is given for two inputs", result.stderr)
        games = self.write("games.csv", read(GAMES))
        result = run("season", games, LINES, "-o", games)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"is the same file as the input", result.stderr)
        self.assertEqual(read(games), read(GAMES))

    def test_the_lines_of_another_year(self):
        other = self.write("lines.csv", LINES_HEADER + b"401000001,2025,1,A,B,X,-3\n")
        result = run("season", GAMES, other)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"lines.csv: line 2, field 1 (game_id): no game_id of this file is in the "
                      b"games file", result.stderr)
        self.assertEqual(result.stdout, b"")

    def test_an_export_past_the_bound_is_refused_unread(self):
        big = self.write("big.csv", GAMES_HEADER + b"x" * MAX_CSV)
        result = run("season", big, LINES)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"at most 8388608 bytes", result.stderr)
        self.assertEqual(result.stdout, b"")

    def test_usage_errors_exit_2(self):
        for args in (["season"], ["season", GAMES], ["season", GAMES, LINES, "extra"],
                     ["season", GAMES, LINES, "-o"], ["season", GAMES, LINES, "--bogus"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
        help_text = run("season", "--help")
        self.assertEqual(help_text.returncode, 0)
        for line in help_text.stdout.decode().split("\n"):
            self.assertLessEqual(len(line), 80, line)


    def test_the_manual_examples_work_as_written(self):
        """Each example of the season command, run by the shell beside the two exports under the
        names the manual gives them, prints what the manual shows."""
        with open(MAN_PAGE) as f:
            page = f.read().split("\n")
        examples, block = [], None
        for line in page:
            if line.startswith(".Bd -literal"):
                block = []
            elif line == ".Ed":
                if block and block[0].startswith("$ gridtip-ratings season"):
                    examples.append(block)
                block = None
            elif block is not None:
                block.append(line.replace("\\e", "\\"))
        self.assertGreaterEqual(len(examples), 2)
        shutil.copy(GAMES, self.path("games_2025.csv"))
        shutil.copy(LINES, self.path("lines_2025.csv"))
        env = dict(os.environ, PATH=os.path.dirname(TOOL) + os.pathsep + os.environ["PATH"])
        for example in examples:
            command = [example[0][2:]]
            rest = example[1:]
            while command[-1].endswith(("|", "\\")) and rest:
                command.append(rest.pop(0))
            with self.subTest(command=command[0]):
                result = subprocess.run(["bash", "-c", "\n".join(command)],
                                        cwd=self.dir, env=env, capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual((result.stdout + result.stderr).decode().split("\n")[:-1], rest)
        self.assertEqual(read(self.path("season_2025.csv")), read(SEASON))


if __name__ == "__main__":
    if not os.access(TOOL, os.X_OK):
        sys.exit("gridtip-ratings not found beside " + GRIDTIP)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
